/*
 * Keeps a screen's place, meaning its scroll offsets and its focus, across a rebuild of its
 * widgets. Widgets are found again by keys built from the object names down from the screen, plus
 * a count of earlier widgets on the same path, so a rebuilt tree named the same way yields the
 * same keys. capture records each scroll area's offsets, with the named content nearest the start
 * of its view, and records the focused widget with its cursor. restore settles the layouts,
 * applies the snapshot, and applies it once more on the next event-loop turn. keep wraps a change
 * in both.
 */
#include "app/ui/kit/place.h"

#include "app/ui/kit/look_fade.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <climits>

namespace {

const char* const kPlaceProperty = "pmPlace";
const char* const kEntranceProperty = "pmEntranceKey";

// Only an explicit hide counts: a widget hidden just because an ancestor is hidden, or not yet
// shown, is still visited.
bool explicitlyHidden(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

// Visits the widgets under parent in tree order with their keys, leaving out what was put
// away (explicitly hidden: an old tree waiting for deletion, say). fn returns false to stop.
bool walk(QWidget* parent, const QString& path, QHash<QString, int>& counts, const std::function<bool(QWidget*, const QString&)>& fn) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || explicitlyHidden(w)) continue;
        QString sub = path;
        if (!w->objectName().isEmpty()) {
            sub = path.isEmpty() ? w->objectName() : path + QLatin1Char('/') + w->objectName();
            // The count runs per path across the whole walk, in tree order: two widgets named row
            // under list get list/row#0 and then list/row#1.
            const int n = counts[sub]++;
            if (!fn(w, sub + QLatin1Char('#') + QString::number(n))) return false;
        }
        // Unnamed widgets add nothing to the path, so their named children take the path of the
        // nearest named ancestor.
        if (!walk(w, sub, counts, fn)) return false;
    }
    return true;
}

void walk(QWidget* root, const std::function<bool(QWidget*, const QString&)>& fn) {
    QHash<QString, int> counts;
    walk(root, QString(), counts, fn);
}

// The scroll areas under root with their keys; an unnamed one by its rank among the unnamed.
std::vector<std::pair<QAbstractScrollArea*, QString>> areasOf(QWidget* root) {
    std::vector<std::pair<QAbstractScrollArea*, QString>> out;
    int unnamed = 0;
    // This repeats walk's naming because walk hands fn only named widgets, and unnamed scroll
    // areas must be listed too.
    std::function<void(QWidget*, const QString&, QHash<QString, int>&)> visit = [&](QWidget* parent, const QString& path, QHash<QString, int>& counts) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || explicitlyHidden(w)) continue;
            QString sub = path;
            QString key;
            if (!w->objectName().isEmpty()) {
                sub = path.isEmpty() ? w->objectName() : path + QLatin1Char('/') + w->objectName();
                key = sub + QLatin1Char('#') + QString::number(counts[sub]++);
            }
            // Unnamed areas are told apart only by their order, so the third one in tree order is
            // ~scroll#2 and shifts if one is added before it.
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) out.emplace_back(area, key.isEmpty() ? QStringLiteral("~scroll#%1").arg(unnamed++) : key);
            visit(w, sub, counts);
        }
    };
    QHash<QString, int> counts;
    visit(root, QString(), counts);
    return out;
}

QWidget* contentOf(QAbstractScrollArea* area) {
    // Other scroll areas, such as text edits, get no anchor and are restored by their raw offsets.
    if (auto* s = qobject_cast<QScrollArea*>(area)) return s->widget();
    return nullptr;
}

// The named content of area nearest the start of its view along the axis it scrolls on.
void findAnchor(QAbstractScrollArea* area, PmPlace::Scroll& s) {
    QWidget* content = contentOf(area);
    if (!content) return;
    QWidget* view = area->viewport();
    // Horizontal is chosen only when the vertical bar cannot scroll and the horizontal one can.
    const bool vertical = area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() <= 0;
    const int extent = vertical ? view->height() : view->width();
    int best = INT_MAX;
    walk(content, [&](QWidget* w, const QString& key) {
        if (w->width() <= 0 || w->height() <= 0) return true;
        const QPoint at = w->mapTo(view, QPoint(0, 0));
        const int start = vertical ? at.y() : at.x();
        const int end = start + (vertical ? w->height() : w->width());
        if (end <= 0 || start >= extent) return true;
        // Content starting inside the view beats content reaching into it from above.
        const int score = start >= 0 ? start : extent + (-start);
        // With an extent of 600, content starting at 40 scores 40 and content starting at -20
        // scores 620. So anything starting inside the view wins, and among content reaching in,
        // the one starting closest above wins.
        if (score < best) {
            best = score;
            s.anchor = key;
            s.anchorTop = at.y();
            s.anchorLeft = at.x();
        }
        return true;
    });
}

bool heldBy(QLayout* layout, QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && heldBy(item->layout(), w)) return true;
    }
    return false;
}

}  // namespace

void pmSettle(QWidget* root) {
    if (!root) return;
    if (!root->isVisible()) return;
    std::function<void(QWidget*)> show = [&](QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || explicitlyHidden(w)) continue;
            // As the layout would on its next turn: only widgets that a layout holds.
            if (!w->isVisible() && parent->isVisible() && heldBy(parent->layout(), w)) w->setVisible(true);
            show(w);
        }
    };
    show(root);
    // Each round of layout requests can post new ones, as when a resized child asks its parent
    // again, so three rounds are flushed.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// It is parented to the screen, so it goes with it; the property lets of() find it from any widget
// beneath.
PmPlace::PmPlace(QWidget* screen) : QObject(screen), screen_(screen) { screen->setProperty(kPlaceProperty, QVariant::fromValue(static_cast<QObject*>(this))); }

PmPlace::~PmPlace() {
    if (screen_) screen_->setProperty(kPlaceProperty, QVariant());
}

QWidget* PmPlace::screen() const { return screen_; }

PmPlace* PmPlace::of(const QWidget* w) {
    // The climb starts at w itself, so the nearest screen with a place wins.
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kPlaceProperty);
        if (v.isValid())
            if (auto* p = qobject_cast<PmPlace*>(v.value<QObject*>())) return p;
    }
    return nullptr;
}

QString PmPlace::keyOf(const QWidget* w, const QWidget* root) {
    if (!w || !root || w->objectName().isEmpty() || !root->isAncestorOf(w)) return {};
    QString found;
    walk(const_cast<QWidget*>(root), [&](QWidget* x, const QString& key) {
        if (x != w) return true;
        found = key;
        return false;
    });
    return found;
}

QWidget* PmPlace::find(const QString& key, QWidget* root) {
    if (key.isEmpty() || !root) return nullptr;
    QWidget* found = nullptr;
    walk(root, [&](QWidget* x, const QString& k) {
        if (k != key) return true;
        found = x;
        return false;
    });
    return found;
}

PmPlace::Snapshot PmPlace::capture() const {
    Snapshot s;
    if (!screen_) return s;
    for (const auto& [area, key] : areasOf(screen_)) {
        Scroll sc;
        sc.key = key;
        sc.x = area->horizontalScrollBar()->value();
        sc.y = area->verticalScrollBar()->value();
        // An area at its origin goes back to its origin, and no anchor is sought for it.
        if (sc.x == 0 && sc.y == 0) {
            s.scrolls.push_back(sc);
            continue;
        }
        findAnchor(area, sc);
        s.scrolls.push_back(sc);
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && screen_->isAncestorOf(focus)) {
        s.focus = keyOf(focus, screen_);
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            s.cursor = line->cursorPosition();
            s.selectionStart = line->selectionStart();
            s.selectionLength = int(line->selectedText().size());
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
            s.cursor = plain->textCursor().position();
        } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
            s.cursor = rich->textCursor().position();
        }
    }
    return s;
}

void PmPlace::apply(const Snapshot& snapshot, bool settleFirst) {
    if (!screen_) return;
    if (settleFirst) pmSettle(screen_);
    const auto areas = areasOf(screen_);
    for (const Scroll& sc : snapshot.scrolls) {
        QAbstractScrollArea* area = nullptr;
        for (const auto& [a, key] : areas)
            if (key == sc.key) area = a;
        if (!area) continue;
        int x = sc.x, y = sc.y;
        if (QWidget* content = contentOf(area); content && !sc.anchor.isEmpty())
            if (QWidget* anchor = find(sc.anchor, content); anchor && anchor->isVisible()) {
                // Suppose the bar is at 0, the anchor was captured at 40 and now sits at 340: y
                // becomes 0 + 300 = 300, which puts it back at 40.
                const QPoint at = anchor->mapTo(area->viewport(), QPoint(0, 0));
                x = area->horizontalScrollBar()->value() + (at.x() - sc.anchorLeft);
                y = area->verticalScrollBar()->value() + (at.y() - sc.anchorTop);
            }
        // setValue clamps to the bar's range, so an offset past shorter content stops at its end.
        area->horizontalScrollBar()->setValue(x);
        area->verticalScrollBar()->setValue(y);
    }
    QWidget* target = find(snapshot.focus, screen_);
    // A target that cannot take focus leaves the focus where it is.
    if (!target || !target->isVisible() || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus) return;
    if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
    if (snapshot.cursor < 0) return;
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        if (snapshot.selectionLength > 0) line->setSelection(snapshot.selectionStart, snapshot.selectionLength);
        else line->setCursorPosition(snapshot.cursor);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        QTextCursor c = plain->textCursor();
        // characterCount includes the closing paragraph separator, so count - 1 is the last valid
        // position; when the text shrank, the cursor ends up at its end.
        c.setPosition(std::min(snapshot.cursor, int(plain->document()->characterCount()) - 1));
        plain->setTextCursor(c);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        QTextCursor c = rich->textCursor();
        c.setPosition(std::min(snapshot.cursor, int(rich->document()->characterCount()) - 1));
        rich->setTextCursor(c);
    }
}

void PmPlace::restore(const Snapshot& snapshot) {
    // Each restore takes a new generation, so a deferred reapply left from an earlier restore sees
    // a newer number and does nothing.
    const int mine = ++generation_;
    apply(snapshot, true);
    // Lazy rows and late layouts may move things once more on the next turn: put the place
    // back then too, unless a newer state came meanwhile.
    QPointer<PmPlace> self(this);
    QTimer::singleShot(0, this, [self, snapshot, mine] {
        if (self && self->generation_ == mine) self->apply(snapshot, false);
    });
}

void PmPlace::keep(const std::function<void()>& change) {
    const Snapshot s = capture();
    // The looks of the controls marked to fade, by name, before the change.
    QHash<QString, QPixmap> looks;
    // Looks are taken only from a visible screen.
    if (screen_ && screen_->isVisible())
        walk(screen_, [&](QWidget* x, const QString& key) {
            if (pmFadeAcrossRebuildMs(x) > 0 && x->isVisible() && !x->size().isEmpty()) looks.insert(key, pmLookOf(x));
            return true;
        });
    change();
    restore(s);
    if (looks.isEmpty() || !screen_) return;
    // Old and new widgets are paired by key: a marked widget whose key had a look before the
    // change fades from that look, and a widget with a new key starts no fade.
    walk(screen_, [&](QWidget* x, const QString& key) {
        const int ms = pmFadeAcrossRebuildMs(x);
        if (ms <= 0) return true;
        const auto it = looks.constFind(key);
        if (it != looks.cend()) pmFadeLookFrom(x, *it, ms);
        return true;
    });
}

bool PmPlace::firstTime(const QString& key) {
    if (seen_.contains(key)) return false;
    seen_.insert(key);
    return true;
}

void pmSetEntranceKey(QWidget* w, const QString& key) {
    if (w) w->setProperty(kEntranceProperty, key);
}

QString pmEntranceKey(const QWidget* w) { return w ? w->property(kEntranceProperty).toString() : QString(); }

bool pmEntranceDue(QWidget* w) {
    const QString key = pmEntranceKey(w);
    if (key.isEmpty()) return true;
    PmPlace* place = PmPlace::of(w);
    // Outside any place an entrance is always due. Inside one, it is due only the first time the
    // place sees its key, so a rebuilt widget that keeps the same key does not play it again.
    return !place || place->firstTime(key);
}
