#include "app/screens/lessons/lessons.h"

#include "app/base/async.h"
#include "app/base/json.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/lazy.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/lessons/lesson.h"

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

QString LessonsScreen::levelTitle(const QString& level) {
    if (level == QLatin1String("A0")) return QStringLiteral("The very beginning");
    if (level == QLatin1String("A1")) return QStringLiteral("First steps");
    if (level == QLatin1String("A2")) return QStringLiteral("Everyday life");
    if (level == QLatin1String("B1")) return QStringLiteral("Speaking freely");
    if (level == QLatin1String("B2")) return QStringLiteral("Going further");
    return QStringLiteral("Lessons");
}

namespace {

// The lesson's number, or a check once it is done.
class Badge : public QWidget {
public:
    Badge(QString text, QColor fill, QColor ink, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)), fill_(fill), ink_(ink) {
        setObjectName(QStringLiteral("lessons.badge"));
        setFixedSize(38, 38);
        setAccessibleName(text_);
    }
    QString text() const { return text_; }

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

// One lesson: a rounded box, violet-edged when proposed.
class Row : public Pressable {
public:
    Row(const Json& lesson, bool proposed, std::function<void()> onTap, QWidget* parent = nullptr) : Pressable(parent), proposed_(proposed) {
        const QString id = str(field(lesson, "id"));
        const bool done = field(lesson, "done").is_boolean() && field(lesson, "done").get<bool>();
        setObjectName(QStringLiteral("lessons.row.") + id);
        setProperty("lessonId", id);
        setProperty("proposed", proposed);
        setProperty("done", done);
        setAccessibleName(str(field(lesson, "title_en")));
        setOnTap(std::move(onTap));

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        const QString n = str(field(lesson, "n"));
        Badge* badge = done ? new Badge(QStringLiteral("✓"), Pm::green, Pm::white) : proposed ? new Badge(n, Pm::purple, Pm::white) : new Badge(n, Pm::lilac, Pm::purple);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* en = new PmText(str(field(lesson, "title_en")), Pm::text(15, {.weight = 800}));
        en->setObjectName(QStringLiteral("lessons.titleEn"));
        texts->addWidget(en);
        auto* fr = new PmText(str(field(lesson, "title_fr")), Pm::display(14, {.color = Pm::muted, .weight = 600}));
        fr->setObjectName(QStringLiteral("lessons.titleFr"));
        texts->addWidget(fr);
        row->addLayout(texts, 1);
        if (proposed) {
            auto* start = new PmChip(QStringLiteral("Start"), {.selected = true});
            start->setObjectName(QStringLiteral("lessons.start"));
            start->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(start, 0, Qt::AlignVCenter);
        } else {
            auto* chevron = new Chevron(this);
            row->addWidget(chevron, 0, Qt::AlignVCenter);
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

    bool proposed_;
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
        const QString next = str(field(data, "next"));

        // Levels in the order of their first lesson in the reply, each with its lessons.
        QStringList levels;
        QHash<QString, std::vector<Json>> groups;
        for (const Json& l : lessons) {
            const QString level = str(field(l, "level"));
            auto it = groups.find(level);
            if (it == groups.end()) {
                levels << level;
                it = groups.insert(level, {});
            }
            it->push_back(l);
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
        for (const QString& level : levels) {
            col->addSpacing(22);
            addLevel(col, level, std::move(groups[level]), next);
        }
        col->addStretch(1);
        scroll_->setWidget(content);
        content->setAutoFillBackground(false);
        scroll_->viewport()->setAutoFillBackground(false);
        outer->addWidget(scroll_);

        // A child: it dies with this list, so leaving early cancels the scroll.
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("lessons.scrollTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] { centreProposed(); });
        timer->start(LessonsScreen::kScrollDelayMs);

        // After "Next lesson" the opened lesson's wait has ended; its replacement closing is told here.
        connect(&LessonFollowUps::I(), &LessonFollowUps::replacementClosed, this, [this] {
            if (reload_) reload_();
        });
    }

private:
    void addLevel(QVBoxLayout* col, const QString& level, std::vector<Json> group, const QString& next) {
        int done = 0;
        for (const Json& l : group)
            if (field(l, "done").is_boolean() && field(l, "done").get<bool>()) ++done;
        auto* header = new QWidget;
        header->setObjectName(QStringLiteral("lessons.level.") + level);
        auto* hr = new QHBoxLayout(header);
        hr->setContentsMargins(0, 0, 0, 0);
        hr->setSpacing(10);
        auto* chip = new PmChip(level, {.selected = true});
        chip->setObjectName(QStringLiteral("lessons.levelChip"));
        hr->addWidget(chip, 0, Qt::AlignVCenter);
        auto* title = new PmText(LessonsScreen::levelTitle(level), Pm::display(19));
        title->setObjectName(QStringLiteral("lessons.levelTitle"));
        title->setWrap(false);
        title->setMaxLines(1);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        hr->addWidget(title, 1, Qt::AlignVCenter);
        auto* count = new PmText(QStringLiteral("%1 of %2").arg(done).arg(group.size()), Pm::text(12.5, {.color = Pm::muted, .weight = 800}));
        count->setObjectName(QStringLiteral("lessons.count"));
        count->setWrap(false);
        hr->addWidget(count, 0, Qt::AlignVCenter);
        col->addWidget(header);
        col->addSpacing(10);
        auto* bar = new PmBar(group.empty() ? 0.0 : double(done) / double(group.size()), {.height = 8});
        bar->setObjectName(QStringLiteral("lessons.bar.") + level);
        col->addWidget(bar);
        col->addSpacing(12);
        QPointer<LessonList> self(this);
        auto all = std::make_shared<const std::vector<Json>>(std::move(group));
        int proposed = -1;
        if (!next.isEmpty())
            for (size_t i = 0; i < all->size() && proposed < 0; ++i)
                if (str(field((*all)[i], "id")) == next) proposed = int(i);
        // Thousands of lessons cost what the first screens cost: rows are built as they come near.
        auto* list = new PmLazyList(scroll_, int(all->size()),
                                    [self, all, next](int i) -> QWidget* {
                                        const Json& l = (*all)[size_t(i)];
                                        const QString id = str(field(l, "id"));
                                        return new Row(l, id == next && !next.isEmpty(), [self, id] {
                                            if (self) self->open(id);
                                        });
                                    },
                                    {.spacing = 8, .estimate = 64});
        list->setObjectName(QStringLiteral("lessons.rows.") + level);
        if (proposed >= 0 && !proposed_) proposed_ = list->realize(proposed);  // scrolled to: built at once
        col->addWidget(list);
        col->addSpacing(8);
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
        if (opening_) return;  // a second tap while the first lesson opens
        opening_ = true;
        pmStart(
            this, Nav::lesson(this, id),
            [this] {
                opening_ = false;
                if (reload_) reload_();
            },
            [this](const QString& message) {
                opening_ = false;
                pmToast(this, message, true);
            });
    }

    std::function<void()> reload_;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> proposed_;
    bool opening_ = false;
};

}  // namespace

LessonsScreen::LessonsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lessonsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(
        QStringLiteral("/api/lessons"), {.title = QStringLiteral("Lessons"), .dark = false, .bare = false},
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new LessonList(data, std::move(reload)); }, this);
    layout->addWidget(frame_);
}
