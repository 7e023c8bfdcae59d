/*
 * Builds the sheet for one town place from its Json: a rounded picture with a caption, the title,
 * who you will talk with, a level chooser when there are two or more levels, the shown level's
 * twist and goals, an optional visited line and a Walk in button. Picking a segment calls select,
 * which stores level_, moves the segment selection with showSegment and refills the level part
 * with showLevel, fading it in. shownLevel is the one lookup used both for display and for walkIn,
 * so the sheet always hands back the level it shows. sizeHint keeps the sheet 480 px wide and at
 * most 88% of its window's height.
 */
#include "app/screens/town/place_sheet.h"

#include "app/session/goal_text.h"
#include "app/screens/town/town.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/seg.h"
#include "app/ui/kit/sheet_panel.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/runs_text.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace kit;

namespace {

// The fade under the caption, over the picture.
class Fade : public QWidget {
public:
    // Mouse events pass through the fade, so they reach the picture under it.
    explicit Fade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The gradient runs from 40% of the height to the foot, so the top part stays clear: on
        // the 150 px picture it starts darkening at y = 60 and ends at 75% night.
        QLinearGradient g(0, height() * 0.4, 0, height());
        g.setColorAt(0, Pm::alpha(Pm::night, 0));
        g.setColorAt(1, Pm::alpha(Pm::night, 0.75));
        p.fillRect(rect(), g);
    }
};

// The place picture, rounded, with a dark fade at its foot and the caption over it.
class Picture : public QWidget {
public:
    Picture(const QString& path, const QString& emoji, const QString& caption) {
        setFixedHeight(150);
        image_ = new PmImage(path, {.emoji = emoji}, this);
        image_->setObjectName(QStringLiteral("place.picture"));
        fade_ = new Fade(this);
        caption_ = new PmText(caption, Pm::display(19, {.color = Pm::white}), this);
        caption_->setObjectName(QStringLiteral("place.caption"));
        caption_->setMaxLines(1);
        caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The image and fade cover the whole widget, and the caption sits 14 px in from each side and
    // 12 px above the foot. The mask clips all three children to 18 px rounded corners and is
    // rebuilt on each resize.
    void resizeEvent(QResizeEvent*) override {
        image_->setGeometry(rect());
        fade_->setGeometry(rect());
        const int h = caption_->heightForWidth(width() - 28);
        caption_->setGeometry(14, height() - h - 12, width() - 28, h);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    PmImage* image_;
    Fade* fade_;
    PmText* caption_;
};

// A goal's number on a 22 px lilac disc, both painted.
class NumberDisc : public PmText {
public:
    explicit NumberDisc(const QString& n) : PmText(n, Pm::text(11.5, {.color = Pm::purple, .weight = 800})) {
        setObjectName(QStringLiteral("place.goalNumber"));
        setWrap(false);
        setAlignment(Qt::AlignCenter);
        setFixedSize(22, 22);
    }

protected:
    // The disc's painter is closed in its own scope before PmText paints, because Qt allows only
    // one active QPainter on a widget at a time.
    void paintEvent(QPaintEvent* e) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Pm::lilac);
            p.drawEllipse(QRectF(rect()));
        }
        PmText::paintEvent(e);
    }
};

class Lilac : public QWidget {
public:
    // Paints a filled rounded rectangle in the colour given, with a default radius of 16; here it
    // is used with butter.
    explicit Lilac(QColor c, qreal r = 16) : colour_(c), radius_(r) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor colour_;
    qreal radius_;
};

}  // namespace

QString PlaceSheet::segmentLabel(qint64 level) {
    // Levels 1 to 3 get words and any other number is shown raw, so a level missing its number
    // (read as 0) shows "Level 0".
    switch (level) {
    case 1:
        return QStringLiteral("Easy");
    case 2:
        return QStringLiteral("Medium");
    case 3:
        return QStringLiteral("Hard");
    default:
        return QStringLiteral("Level %1").arg(level);
    }
}

PlaceSheet::PlaceSheet(Json place, int startLevel, QWidget* parent)
    : QWidget(parent), place_(std::move(place)), levels_(TownScreen::maps(field(place_, "levels"))), level_(startLevel) {
    setObjectName(QStringLiteral("placeSheet"));
    setMaximumWidth(480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 12, 20, 24);
    column_->setSpacing(12);
    scroll_->setWidget(content);
    // The content, the viewport and the scroll area are all transparent, so the panel painted by
    // paintEvent shows behind the column.
    content->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    outer->addWidget(scroll_);

    column_->addWidget(new SheetHandle, 0, Qt::AlignHCenter);
    const QString emoji = str(field(place_, "emoji"));
    // Trimming drops the leading space when the place has no emoji.
    const QString caption = (emoji + QLatin1Char(' ') + str(field(place_, "place"))).trimmed();
    const Json& image = field(place_, "image");
    // The picture gets a house emoji when the place has none, while the caption uses the bare
    // emoji. A non-string image gives an empty path.
    auto* picture = new Picture(image.is_string() ? str(image) : QString(), str(field(place_, "emoji"), QStringLiteral("🏠")), caption);
    column_->addWidget(picture);
    column_->addWidget(pmText(str(field(place_, "title")), Pm::display(21), QStringLiteral("place.title")));
    auto* with = new RunsText(Pm::text(14.5, {.color = Pm::muted}), Qt::AlignLeft);
    with->setObjectName(QStringLiteral("place.with"));
    QVector<RunsText::Run> runs{{QStringLiteral("You will talk with "), Pm::muted}, {str(field(place_, "character")), Pm::ink}};
    const QString role = str(field(place_, "role"));
    // The role, with its separator, is added only when it is non-empty.
    if (!role.isEmpty()) runs.push_back({QStringLiteral(" · ") + role, Pm::muted});
    with->setRuns(runs);
    column_->addWidget(with);

    // With fewer than two levels there is no chooser: segments_ stays null and showSegment returns
    // early.
    if (levels_.size() >= 2) {
        // One choice for the keyboard: a Tab stop on the chosen level, the arrows for the others.
        QVector<PmSeg::Item> items;
        // Segment values are indices into levels_, not level numbers, so two levels with the same
        // number still get distinct segments.
        for (size_t i = 0; i < levels_.size(); ++i) items.push_back({QString::number(i), segmentLabel(TownScreen::toInt(field(levels_[i], "level"), 0))});
        auto* seg = new PmSeg(items, QString(),
                              [this](const QString& value) {
                                  const size_t i = size_t(value.toInt());
                                  // The index is checked against levels_ before use. A level
                                  // without a number selects 1.
                                  if (i < levels_.size()) select(int(TownScreen::toInt(field(levels_[i], "level"), 1)));
                              },
                              {.namePrefix = QStringLiteral("place.level."), .slide = true, .labelWeight = 800});
        seg->setObjectName(QStringLiteral("place.levels"));
        segments_ = seg;
        // Marks the segment for startLevel before the chooser is shown.
        showSegment();
        column_->addWidget(seg);
    }
    levelHolder_ = new QVBoxLayout;
    levelHolder_->setContentsMargins(0, 0, 0, 0);
    column_->addLayout(levelHolder_);
    // No fade on the first build. With no levels, shownLevel is null and no level part is built.
    showLevel(false);

    const QString visited = TownScreen::visitedLine(place_);
    if (!visited.isEmpty()) {
        auto* v = pmText(visited, Pm::text(13, {.color = Pm::muted, .weight = 600}), QStringLiteral("place.visited"));
        v->setAlignment(Qt::AlignHCenter);
        column_->addWidget(v);
    }
    auto* walk = new PmButton(QStringLiteral("Walk in →"), [this] { walkIn(); }, {.warm = true});
    walk->setObjectName(QStringLiteral("place.walkIn"));
    column_->addWidget(walk);
}

const Json* PlaceSheet::shownLevel() const {
    // The pointer points into levels_. When no level has level_'s number the first level is shown:
    // with levels 1 and 2 and a startLevel of 5, level 1 shows.
    if (levels_.empty()) return nullptr;
    for (const Json& l : levels_)
        if (TownScreen::toInt(field(l, "level"), 0) == level_) return &l;
    return &levels_.front();
}

int PlaceSheet::walkInLevel() const {
    const Json* l = shownLevel();
    // In that fallback, Walk in sends the first level's number, not level_. With no levels, level_
    // is returned unchanged.
    return l ? int(TownScreen::toInt(field(*l, "level"), level_)) : level_;
}

void PlaceSheet::walkIn() {
    // Without a Navigator above the sheet, Walk in does nothing.
    if (auto* nav = Navigator::of(this)) nav->close(this, walkInLevel());
}

void PlaceSheet::select(int level) {
    // Picking the level already shown returns early, so its fade does not restart.
    if (level == level_) return;
    level_ = level;
    showSegment();
    showLevel(true);
}

void PlaceSheet::showSegment() {
    if (!segments_) return;
    // The first segment whose level number is the selected one; none when no level has it.
    QString chosen;
    // With levels 1, 2, 2 and level_ 2, chosen is "1", the first match.
    for (size_t i = 0; i < levels_.size() && chosen.isEmpty(); ++i)
        if (TownScreen::toInt(field(levels_[i], "level"), 0) == level_) chosen = QString::number(i);
    segments_->setSelected(chosen);
}

// The twist and the goals, built once and given the level's texts; a goal row is added or
// removed only when the new level has more or fewer goals.
void PlaceSheet::buildLevelPart() {
    // Built once, on the first showLevel that finds a level; later levels only change its texts
    // and goal rows.
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("place.level"));
    auto* pl = new QVBoxLayout(part);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(12);
    auto* box = new Lilac(Pm::butter);
    box->setObjectName(QStringLiteral("place.twistPanel"));
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(14, 12, 14, 12);
    bl->setSpacing(4);
    bl->addWidget(new PmLabel(QStringLiteral("How it goes"), Pm::brown));
    twist_ = pmText(QString(), Pm::text(14, {.weight = 600}), QStringLiteral("place.twist"));
    bl->addWidget(twist_);
    pl->addWidget(box);
    twistBox_ = box;
    auto* card = new PmCard(nullptr, {.padding = {16, 14, 16, 14}});
    card->setObjectName(QStringLiteral("place.goals"));
    card->column()->setSpacing(8);
    card->column()->addWidget(new PmLabel(QStringLiteral("Your goals"), Pm::purple));
    pl->addWidget(card);
    goals_ = card;
    levelPart_ = part;
    levelHolder_->addWidget(part);
}

void PlaceSheet::showLevel(bool animate) {
    const Json* l = shownLevel();
    if (!l) return;
    if (!levelPart_) buildLevelPart();
    const QString twist = str(field(*l, "twist"));
    twist_->setText(twist);
    // A level with no twist hides the whole butter box, not just its text.
    twistBox_->setVisible(!twist.isEmpty());
    QStringList texts;
    const Json& goals = field(*l, "goals");
    if (goals.is_array())
        for (const Json& g : goals) texts << goalText(g);
    // Extra rows are removed from the end, so the remaining rows keep their numbers.
    while (goalRows_.size() > size_t(texts.size())) {
        delete goalRows_.back().row;
        goalRows_.pop_back();
    }
    while (goalRows_.size() < size_t(texts.size())) {
        auto* row = new QWidget;
        // Each row is named and numbered by its position: the disc shows the 1-based index.
        row->setObjectName(QStringLiteral("place.goalRow.%1").arg(goalRows_.size()));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(10);
        rl->addWidget(new NumberDisc(QString::number(goalRows_.size() + 1)), 0, Qt::AlignTop);
        auto* text = pmText(QString(), Pm::text(14, {.weight = 600}), QStringLiteral("place.goal"));
        rl->addWidget(text, 1);
        goals_->column()->addWidget(row);
        goalRows_.push_back({row, text});
    }
    // After the two loops there are exactly as many rows as texts, so texts[i] is always in range.
    for (size_t i = 0; i < goalRows_.size(); ++i) goalRows_[i].text->setText(texts[qsizetype(i)]);
    levelPart_->show();
    if (animate) {
        // Any clock still running from an earlier select is deleted first, so only one clock
        // drives the part's opacity.
        delete fade_.data();
        auto* effect = PmEffect::of(levelPart_);
        effect->setOpacity(0);
        auto* clock = new PmClock(levelPart_, 300);
        fade_ = clock;
        QWidget* part = levelPart_;
        // Both connections use the part as context, so they go away with it. When the clock
        // finishes, the graphics effect is removed from the part.
        connect(clock, &PmClock::ticked, part, [effect](double v) { effect->setOpacity(v); });
        connect(clock, &PmClock::finished, part, [part] { part->setGraphicsEffect(nullptr); });
        clock->forward();
    }
    // The level's height may have changed, so the layout asks sizeHint again.
    updateGeometry();
}

QSize PlaceSheet::sizeHint() const {
    const int content = scroll_->widget()->sizeHint().height();
    const QWidget* w = window();
    // With a 800 px window the limit is 704 px; taller content is capped there and scrolls inside
    // the sheet.
    const int limit = w ? int(w->height() * 0.88) : content;
    return {480, std::min(content, limit)};
}

void PlaceSheet::paintEvent(QPaintEvent*) { pmPaintSheetPanel(this); }
