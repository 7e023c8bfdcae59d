#pragma once
// The main frame: the four tabs (Today, Town, Games, Progress) and the tutor button.
// Narrower than 1000 px it is a phone page with a bottom bar; from 1000 px a sidebar of
// tabs and links sits beside a page stack in which everything opened from the wide
// layout is shown. The tab screens and that stack live for as long as the frame does,
// in both layouts, so crossing 1000 px loses no screen and no open page.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class Navigator;
class QStackedWidget;
namespace frame {
class Panel;
class PhonePage;
class Sidebar;
class WideBody;
}  // namespace frame

class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(QWidget* parent = nullptr);
    ~Shell() override;

    // Shows tab index (0 Today, 1 Town, 2 Games, 3 Progress), closing what was open beside the sidebar.
    void goTo(int index);
    int tab() const { return tab_; }
    // What the sidebar or the link column opened (a link id or "tutor"), lighting its row.
    std::optional<QString> openId() const { return openId_; }
    bool isWide() const { return wide_; }
    // The wide layout's link column beside the panel is shown.
    bool showsLinkColumn() const;

    QWidget* tabScreen(int index) const;
    // The stack that screens opened from inside the frame go onto.
    Navigator* navigator() const { return nav_; }

    // Opens something beside the sidebar with the wide body's context; nothing in the phone layout.
    QCoro::Task<void> go(QString id, std::function<QCoro::Task<void>(QWidget*)> open);

signals:
    void tabChanged(int index);
    void lightingChanged();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void relayout();
    // The control of the layout now shown that stands for name, a control of the frame's
    // other layout (the same tab or link, the tutor's button), else the open tab's own.
    QWidget* counterpart(const QString& name) const;
    void refreshLighting();
    void waitForAnswer(int index, QWidget* page, Navigator* stack, QWidget* question);
    void stopWaitingForAnswer();
    void answerCame();

    int tab_ = 0;
    std::optional<QString> openId_;
    quint64 openToken_ = 0;  // the newest open beside the sidebar
    bool wide_ = false;
    bool laidOut_ = false;
    QStackedWidget* tabs_;
    std::array<QWidget*, 4> screens_{};
    Navigator* nav_;
    QWidget* body_;   // the stack's first page: holds the phone body or the wide body
    QWidget* phone_;  // bottom bar layout, inside the phone frame
    frame::PhonePage* phonePage_;
    frame::WideBody* wideBody_;
    frame::Panel* panel_;
    frame::Sidebar* sidebar_;
    // A tab tap that waits for the learner's answer to the open page's question.
    int pendingTab_ = -1;
    QPointer<QWidget> askingPage_;
    QPointer<Navigator> askingStack_;
    QPointer<QWidget> question_;
    std::vector<QMetaObject::Connection> answerWatch_;
};
