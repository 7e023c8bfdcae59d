#pragma once
// The table of study and account areas outside the four tabs, shared by the sidebar,
// the wide body and the Today screen, and the grid of cards that shows it.

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct PmLink {
    QString id;
    QString emoji;
    QString title;
    QString subtitle;
    QString group;  // "Learn", "Practise" or "You"
    // Opens the area from a context; completes when it has been closed.
    std::function<QCoro::Task<void>(QWidget*)> open;
};

// The eleven links, in their fixed order.
const std::vector<PmLink>& pmLinks();

// The links two to a row as tappable cards, with a tinted emoji tile each.
class LinkGrid : public QWidget {
    Q_OBJECT
public:
    LinkGrid(QSet<QString> hide, std::function<void(const PmLink&)> onOpen, QWidget* parent = nullptr);

    // The links shown, in order.
    const std::vector<const PmLink*>& shown() const { return shown_; }
    // The tile colour of the card at position i.
    static QColor tint(int i);

private:
    std::vector<const PmLink*> shown_;
};
