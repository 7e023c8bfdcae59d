#pragma once
// Keeps the learner's place while a screen shows a new state. A screen owns one PmPlace;
// where it must rebuild part of its tree it wraps the change in keep(), which captures the
// scroll areas under the screen (the same content stays at the same height in the view;
// without it, the same offset), the focused field with its cursor and selection, and
// restores them on the new tree. The place also remembers which entrances and count-ups
// already ran under the screen (by content key), so they play again only for new content.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

class PmPlace : public QObject {
    Q_OBJECT
public:
    explicit PmPlace(QWidget* screen);
    ~PmPlace() override;

    QWidget* screen() const;
    // The place of the nearest screen above w (w included) that keeps one; null without.
    static PmPlace* of(const QWidget* w);

    struct Scroll {
        QString key;  // the scroll area, named under the screen
        int x = 0, y = 0;
        QString anchor;  // the named content nearest the top of the view
        int anchorTop = 0;
        int anchorLeft = 0;
    };
    struct Snapshot {
        std::vector<Scroll> scrolls;
        QString focus;  // the focused widget, named under the screen; "" when none there
        int cursor = -1;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    Snapshot capture() const;
    // Puts the snapshot back on the tree as it is now; again once the new tree has settled.
    void restore(const Snapshot& snapshot);
    // capture(), change(), restore().
    void keep(const std::function<void()>& change);

    // True the first time key is asked under this screen, false after.
    bool firstTime(const QString& key);
    // A value kept under key (the figure a count-up last reached); invalid when none.
    QVariant recall(const QString& key) const { return notes_.value(key); }
    void note(const QString& key, const QVariant& value) { notes_.insert(key, value); }

    // A widget's name under root: the object names of its named ancestors and its own, and
    // which of the widgets of that name it is, in tree order. "" for a widget not under root
    // or without an object name.
    static QString keyOf(const QWidget* w, const QWidget* root);
    static QWidget* find(const QString& key, QWidget* root);

private:
    void apply(const Snapshot& snapshot, bool settle);

    QPointer<QWidget> screen_;
    QSet<QString> seen_;
    QHash<QString, QVariant> notes_;
    int generation_ = 0;
};

// Shows what the layouts under root would show on their next turn and lets them settle, so
// that positions can be read (and scrolled to) now.
void pmSettle(QWidget* root);

// The key under which w's entrance or count-up is remembered; "" plays it every time.
void pmSetEntranceKey(QWidget* w, const QString& key);
QString pmEntranceKey(const QWidget* w);
// True when w's entrance is to play: no place above it, no key, or a key not yet seen
// (which it then records).
bool pmEntranceDue(QWidget* w);
