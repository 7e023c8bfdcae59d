#include "app/screens/lessons/lessons.h"

#include "app/base/async.h"
#include "app/base/json.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/lazy.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/screens/activity/item_opener.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/lessons/lesson.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <memory>

using namespace kit;

QString LessonsScreen::levelTitle(const QString& level) {
    if (level == QLatin1String("A0")) return QStringLiteral("The very beginning");
    if (level == QLatin1String("A1")) return QStringLiteral("First steps");
    if (level == QLatin1String("A2")) return QStringLiteral("Everyday life");
    if (level == QLatin1String("B1")) return QStringLiteral("Speaking freely");
    if (level == QLatin1String("B2")) return QStringLiteral("Going further");
    return QStringLiteral("Lessons");
}

namespace {

bool isDone(const Json& lesson) { return field(lesson, "done").is_boolean() && field(lesson, "done").get<bool>(); }

// The lesson's number, or a check once it is done.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("lessons.badge"));
        setFixedSize(38, 38);
    }
    QString text() const { return text_; }
    void setLook(const QString& text, QColor fill, QColor ink) {
        if (text == text_ && fill == fill_ && ink == ink_) return;
        text_ = text;
        fill_ = fill;
        ink_ = ink;
        setAccessibleName(text_);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(box, fill_);
        p.setPen(ink_);
        p.setFont(Pm::text(14, {.weight = 800}).font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor fill_, ink_;
};

// One lesson: a rounded box, violet-edged when proposed. Built once per lesson id; render
// shows the lesson's latest state (done, proposed, titles).
class Row : public Pressable {
public:
    Row(const QString& id, std::function<void()> onTap, QWidget* parent = nullptr) : Pressable(parent) {
        setObjectName(QStringLiteral("lessons.row.") + id);
        setProperty("lessonId", id);
        setOnTap(std::move(onTap));

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        badge_ = new Badge(this);
        row->addWidget(badge_, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        en_ = new PmText({}, Pm::text(15, {.weight = 800}), this);
        en_->setObjectName(QStringLiteral("lessons.titleEn"));
        texts->addWidget(en_);
        fr_ = new PmText({}, Pm::display(14, {.color = Pm::muted, .weight = 600}), this);
        fr_->setObjectName(QStringLiteral("lessons.titleFr"));
        texts->addWidget(fr_);
        row->addLayout(texts, 1);
        row_ = row;
    }

    void render(const Json& lesson, bool proposed) {
        const bool done = isDone(lesson);
        const QString n = str(field(lesson, "n"));
        setProperty("proposed", proposed);
        setProperty("done", done);
        setAccessibleName(str(field(lesson, "title_en")));
        if (done) badge_->setLook(QStringLiteral("✓"), Pm::green, Pm::white);
        else if (proposed) badge_->setLook(n, Pm::purple, Pm::white);
        else badge_->setLook(n, Pm::lilac, Pm::purple);
        en_->setText(str(field(lesson, "title_en")));
        fr_->setText(str(field(lesson, "title_fr")));
        // Made when first wanted and kept; the one not wanted is hidden and takes no room.
        if (proposed && !start_) {
            start_ = new PmChip(QStringLiteral("Start"), {.selected = true}, this);
            start_->setObjectName(QStringLiteral("lessons.start"));
            start_->setAttribute(Qt::WA_TransparentForMouseEvents);
            row_->addWidget(start_, 0, Qt::AlignVCenter);
        }
        if (!proposed && !chevron_) {
            chevron_ = new Chevron(this);
            row_->addWidget(chevron_, 0, Qt::AlignVCenter);
        }
        if (start_) start_->setVisible(proposed);
        if (chevron_) chevron_->setVisible(!proposed);
        if (proposed != proposed_) {
            proposed_ = proposed;
            update();
        }
    }

private:
    // A grey right-pointing chevron.
    class Chevron : public QWidget {
    public:
        explicit Chevron(QWidget* parent) : QWidget(parent) {
            setObjectName(QStringLiteral("lessons.chevron"));
            setFixedSize(20, 20);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Pm::muted, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = QRectF(rect()).center();
            p.drawLine(c + QPointF(-3, -6), c + QPointF(3, 0));
            p.drawLine(c + QPointF(3, 0), c + QPointF(-3, 6));
        }
    };

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(box, 18, 18);
        p.fillPath(path, proposed_ ? Pm::lilac : Pm::white);
        if (proposed_) {
            p.setPen(QPen(Pm::purple, 2));
            p.drawPath(path);
        }
    }

    QHBoxLayout* row_;
    Badge* badge_;
    PmText* en_;
    PmText* fr_;
    PmChip* start_ = nullptr;
    Chevron* chevron_ = nullptr;
    bool proposed_ = false;
};

// Levels in the order of their first lesson in the reply, each with its lessons.
std::vector<std::pair<QString, std::vector<Json>>> grouped(const std::vector<Json>& lessons) {
    std::vector<std::pair<QString, std::vector<Json>>> groups;
    QHash<QString, size_t> at;
    for (const Json& l : lessons) {
        const QString level = str(field(l, "level"));
        auto it = at.find(level);
        if (it == at.end()) {
            it = at.insert(level, groups.size());
            groups.emplace_back(level, std::vector<Json>{});
        }
        groups[*it].second.push_back(l);
    }
    return groups;
}

// One level's group: its header with the count, its bar and its lessons' rows, kept by the
// lessons' ids. Thousands of lessons cost what the first screens cost: rows are built as
// they come near.
class LevelGroup : public QWidget {
public:
    LevelGroup(const QString& levelName, QScrollArea* scroll, std::shared_ptr<QString> next, std::function<void(const QString&)> open)
        : next_(std::move(next)), open_(std::move(open)) {
        setObjectName(QStringLiteral("lessons.group.") + levelName);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addSpacing(22);
        auto* header = new QWidget;
        header->setObjectName(QStringLiteral("lessons.level.") + levelName);
        auto* hr = new QHBoxLayout(header);
        hr->setContentsMargins(0, 0, 0, 0);
        hr->setSpacing(10);
        auto* chip = new PmChip(levelName, {.selected = true});
        chip->setObjectName(QStringLiteral("lessons.levelChip"));
        hr->addWidget(chip, 0, Qt::AlignVCenter);
        auto* title = new PmText(LessonsScreen::levelTitle(levelName), Pm::display(19));
        title->setObjectName(QStringLiteral("lessons.levelTitle"));
        title->setWrap(false);
        title->setMaxLines(1);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        hr->addWidget(title, 1, Qt::AlignVCenter);
        count_ = new PmText({}, Pm::text(12.5, {.color = Pm::muted, .weight = 800}));
        count_->setObjectName(QStringLiteral("lessons.count"));
        count_->setWrap(false);
        hr->addWidget(count_, 0, Qt::AlignVCenter);
        col->addWidget(header);
        col->addSpacing(10);
        bar_ = new PmBar(0.0, {.height = 8});
        bar_->setObjectName(QStringLiteral("lessons.bar.") + levelName);
        col->addWidget(bar_);
        col->addSpacing(12);
        const auto lessons = lessons_;
        const auto proposedOf = next_;
        auto opener = open_;
        list_ = new PmLazyList(scroll, QStringList{},
                               [lessons, proposedOf, opener](int i) -> QWidget* {
                                   const Json& l = (*lessons)[size_t(i)];
                                   const QString id = str(field(l, "id"));
                                   auto* row = new Row(id, [opener, id] { opener(id); });
                                   row->render(l, !proposedOf->isEmpty() && id == *proposedOf);
                                   return row;
                               },
                               {.spacing = 8, .estimate = 64});
        list_->setObjectName(QStringLiteral("lessons.rows.") + levelName);
        col->addWidget(list_);
        col->addSpacing(8);
    }

    // The level's lessons, in the reply's order: rows of lessons that stay take their new
    // state, the proposed one is built at once (it is scrolled to); it is returned, or null.
    QWidget* render(std::vector<Json> lessons) {
        *lessons_ = std::move(lessons);
        int done = 0;
        for (const Json& l : *lessons_) done += isDone(l) ? 1 : 0;
        const auto size = lessons_->size();
        count_->setText(QStringLiteral("%1 of %2").arg(done).arg(size));
        bar_->setValue(size == 0 ? 0.0 : double(done) / double(size));
        QStringList keys;
        int proposed = -1;
        for (size_t i = 0; i < size; ++i) {
            const QString id = str(field((*lessons_)[i], "id"));
            keys << id;
            if (proposed < 0 && !next_->isEmpty() && id == *next_) proposed = int(i);
        }
        const auto all = lessons_;
        const auto next = next_;
        // Rows not built yet will read their state when they are.
        list_->setKeys(keys, [all, next](QWidget* w, int i) {
            const Json& l = (*all)[size_t(i)];
            const QString id = str(field(l, "id"));
            static_cast<Row*>(w)->render(l, !next->isEmpty() && id == *next);
        });
        return proposed >= 0 ? list_->realize(proposed) : nullptr;
    }

private:
    std::shared_ptr<std::vector<Json>> lessons_ = std::make_shared<std::vector<Json>>();
    std::shared_ptr<QString> next_;  // the proposed lesson's id, read by rows built later
    std::function<void(const QString&)> open_;
    PmText* count_;
    PmBar* bar_;
    PmLazyList* list_;
};

class LessonList : public QWidget {
public:
    LessonList(const Json& data, std::function<void()> reload, QWidget* parent = nullptr) : QWidget(parent), reload_(std::move(reload)) {
        setObjectName(QStringLiteral("lessonList"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        const std::vector<Json> lessons = asMaps(field(data, "lessons"));
        if (lessons.empty()) {
            outer->addWidget(new GmNote(QStringLiteral("There are no lessons yet. Please come back soon.")));
            return;
        }

        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(QStringLiteral("lessons.scroll"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(16, 4, 16, 24);
        col->setSpacing(0);
        auto* intro = new PmText(QStringLiteral("Short lessons, about five minutes each. Listen, say it aloud, then a quick check."),
                                 Pm::text(13.5, {.color = Pm::muted, .weight = 600}));
        intro->setObjectName(QStringLiteral("lessons.intro"));
        col->addWidget(intro);
        col->addStretch(1);
        levels_ = std::make_unique<PmKeyedRows<LevelGroup>>(col, intro);
        render(data);
        scroll_->setWidget(content);
        content->setAutoFillBackground(false);
        scroll_->viewport()->setAutoFillBackground(false);
        outer->addWidget(scroll_);

        // A child: it dies with this list, so leaving early cancels the scroll.
        timer_ = new QTimer(this);
        timer_->setObjectName(QStringLiteral("lessons.scrollTimer"));
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { centreProposed(); });
        timer_->start(LessonsScreen::kScrollDelayMs);

        // After "Next lesson" the opened lesson's wait has ended; its replacement closing is told here.
        connect(&LessonFollowUps::I(), &LessonFollowUps::replacementClosed, this, [this] {
            if (reload_) reload_();
        });
    }

    // Shows a reload's reply in place: levels and rows of lessons that stay are kept (with
    // the scroll and the focus), those that went leave, new ones come. False when the list
    // changes shape (lessons where there were none, or none left): it is built anew.
    // Back from a lesson the list centres the lesson it proposes now, as on opening; the
    // keyboard, given back to the row of the lesson the learner just finished, goes on to
    // the newly proposed one.
    bool renew(const Json& data) {
        const bool none = asMaps(field(data, "lessons")).empty();
        if (!levels_ || none) return !levels_ && none;
        const QString before = *next_;
        // The keyboard waits on the loading page meanwhile, with its ring when it came by keys.
        const Qt::FocusReason why = pmHandReason();
        render(data);
        if (timer_) timer_->start(LessonsScreen::kScrollDelayMs);
        // Once the frame has given the focus back to the row that had it.
        if (*next_ != before)
            QTimer::singleShot(0, this, [this, before, why] {
                QWidget* f = QApplication::focusWidget();
                if (!proposed_ || !f || !isAncestorOf(f) || f->property("lessonId").toString() != before) return;
                proposed_->setFocus(why);
            });
        return true;
    }

private:
    void render(const Json& data) {
        *next_ = str(field(data, "next"));
        auto groups = grouped(asMaps(field(data, "lessons")));
        QStringList names;
        for (const auto& g : groups) names << g.first;
        QPointer<LessonList> self(this);
        auto open = [self](const QString& id) {
            if (self) self->open(id);
        };
        proposed_.clear();
        auto renderLevel = [&](LevelGroup* level, qsizetype i) {
            if (QWidget* p = level->render(std::move(groups[size_t(i)].second)); p && !proposed_) proposed_ = p;
        };
        // A new level's rows are made with it, so that Tab goes through a level's header and
        // rows before the next level's.
        levels_->sync(
            names,
            [&](qsizetype i) {
                auto* level = new LevelGroup(names[i], scroll_, next_, open);
                renderLevel(level, i);
                return level;
            },
            renderLevel);
        // What the frame gives the keyboard when the list arrives: the proposed lesson, which
        // the list scrolls to (the first rows may be lessons done long ago, out of sight).
        setProperty(GameFrame::kArrival, proposed_ ? proposed_->objectName() : QString());
    }

    void centreProposed() {
        // A list already taken off its stack (still playing its way out) is no longer shown.
        if (Navigator* nav = Navigator::of(this); nav && !nav->contains(this)) return;
        if (!proposed_ || !scroll_) return;
        QScrollBar* bar = scroll_->verticalScrollBar();
        const int centre = proposed_->mapTo(scroll_->widget(), QPoint(0, 0)).y() + proposed_->height() / 2;
        const int target = qBound(bar->minimum(), centre - scroll_->viewport()->height() / 2, bar->maximum());
        auto* glide = new QVariantAnimation(this);
        glide->setStartValue(bar->value());
        glide->setEndValue(target);
        glide->setDuration(LessonsScreen::kScrollMs);
        glide->setEasingCurve(QEasingCurve::OutCubic);
        connect(glide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void open(const QString& id) {
        opener_.open([this, id] { return Nav::lesson(this, id); });
    }

    std::function<void()> reload_;
    ItemOpener opener_{this, reload_};
    std::shared_ptr<QString> next_ = std::make_shared<QString>();  // the proposed lesson's id, read by rows built later
    QScrollArea* scroll_ = nullptr;
    QTimer* timer_ = nullptr;                          // the centring's delay
    std::unique_ptr<PmKeyedRows<LevelGroup>> levels_;  // after the intro, in the reply's order
    QPointer<QWidget> proposed_;
};

}  // namespace

LessonsScreen::LessonsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lessonsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GameFrameOptions options{.title = QStringLiteral("Lessons"), .dark = false, .bare = false};
    options.renew = [](QWidget* body, const Json& data) { return static_cast<LessonList*>(body)->renew(data); };
    frame_ = new GameFrame(
        QStringLiteral("/api/lessons"), std::move(options),
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new LessonList(data, std::move(reload)); }, this);
    layout->addWidget(frame_);
}
