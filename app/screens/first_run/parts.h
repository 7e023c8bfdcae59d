#pragma once
// The small pieces the first-run flow's files share: text styles, its own entrance,
// shake and drift, the falling leaves, the text field, option cards and tiles. Everything
// else comes from the kit.

#include "app/base/json.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class PmAvatar;
class PmClock;
class QVBoxLayout;

namespace onb {

// Step title (display 28), grey body text, grey small text (12.5).
PmText* h1(const QString& text);
PmText* mut(const QString& text, qreal size = 15, Qt::Alignment align = Qt::AlignLeft);
PmText* small(const QString& text, Qt::Alignment align = Qt::AlignLeft);
QWidget* gap(int height);

// A column whose i-th child enters with index min(i, 8); centred or stretched.
QWidget* rise(const QList<QWidget*>& children, bool centred, QWidget* parent = nullptr);
// Plays once: waits 45·index ms, then fades in and rises 14 px over 480 ms.
void pop(QWidget* child, int index);
// Plays once: 400 ms of a fading horizontal shake.
void shake(QWidget* child);

// A card with a 1.5 border; colours animate over 200 ms. Tappable when given an action.
class Option : public kit::Pressable {
    Q_OBJECT
public:
    Option(QWidget* child, bool selected, QWidget* parent = nullptr, int padding = 14);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Explicit colours in place of the selected/unselected ones.
    void setColors(const QColor& border, const QColor& fill);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void animateTo(const QColor& border, const QColor& fill);
    bool selected_;
    QColor border_, fill_;
    QColor fromBorder_, fromFill_, toBorder_, toFill_;
    PmClock* anim_;
};

// A text button: small centred grey text, or an underlined white link.
class TextLink : public kit::Pressable {
    Q_OBJECT
public:
    TextLink(const QString& text, bool onDark, QWidget* parent = nullptr);
    void setOpacityLevel(qreal opacity);
    QString text() const { return text_->text(); }

private:
    PmText* text_;
};

// A tutor in the grid: portrait above the (shortened) name; the whole dot is tappable.
class TutorDot : public kit::Pressable {
    Q_OBJECT
public:
    TutorDot(const Json& tutor, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    void setSelected(bool selected);
    QString tutorId() const { return id_; }
    QString shownName() const { return name_->text(); }

private:
    QString id_;
    PmAvatar* avatar_;
    PmText* name_;
};

// Lays out widgets in rows of n = min(count, 4), each floor((W − (n − 1)·6) / n) wide,
// 6 apart in a row and rows 12 apart.
class DotGrid : public QWidget {
    Q_OBJECT
public:
    explicit DotGrid(QWidget* parent = nullptr) : QWidget(parent) {}
    void setItems(const QList<QWidget*>& items);
    const QList<QWidget*>& items() const { return items_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    static int cellWidth(int width, int count);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    QList<QWidget*> items_;
};

}  // namespace onb
