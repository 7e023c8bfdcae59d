/*
 * Builds the play page of a game played one sentence at a time: a scroll area holding the progress
 * dots and the content column, over a bottom strip with one button whose label and action
 * offerCheck and offerNext swap. start makes the play widget's outer column and puts either an
 * empty note or a new page in it. handOver then replaces the page with a GameResult and moves the
 * keyboard focus to it.
 */
#include "app/screens/games/play_page.h"

#include "app/ui/kit/button.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace kit;

namespace {
const QColor kLighterPurple = QColor::fromRgba(0xFFB9A2FF);
const QColor kPale = QColor::fromRgba(0xFFE7E0F5);
}  // namespace

PlayPage::PlayPage(int count, std::function<int()> at, std::function<bool()> over, const QString& buttonName, QWidget* parent) : QWidget(parent) {
    auto* areaCol = new QVBoxLayout(this);
    areaCol->setContentsMargins(0, 0, 0, 0);
    areaCol->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(18, 10, 18, 12);
    column_->setSpacing(0);
    scroll->setWidget(content);
    // Cleared after setWidget, which turns autofill on, so the page background shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    // at and over are moved into the colour function and read each time it runs. Dots before the
    // current one, or every dot once over() is true, are purple; the current one is lighter; later
    // ones are pale. With count 5 and at() 2, dots 0 and 1 are purple, 2 is lighter, and 3 and 4
    // are pale.
    dots_ = new SegDots(
        count,
        [at = std::move(at), over = std::move(over)](int i) {
            const int now = at();
            return i < now || over() ? Pm::purple : i == now ? kLighterPurple : kPale;
        },
        6);
    column_->addWidget(dots_);
    column_->addSpacing(14);
    areaCol->addWidget(scroll, 1);

    button_ = new PmButton(QStringLiteral("Check"), nullptr);
    button_->setObjectName(buttonName);
    auto* bottom = new QWidget;
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(18, 8, 18, 18);
    bl->addWidget(button_);
    areaCol->addWidget(bottom);
}

PlayPage* PlayPage::start(QWidget* play, QVBoxLayout*& outer, const QString& emptyNote, int count, std::function<int()> at, std::function<bool()> over,
                          const QString& buttonName) {
    outer = new QVBoxLayout(play);
    outer->setContentsMargins(0, 0, 0, 0);
    // With nothing to play, no page is built and the caller gets null, but outer is still set.
    if (count == 0) {
        outer->addWidget(new GmNote(emptyNote), 1);
        return nullptr;
    }
    auto* page = new PlayPage(count, std::move(at), std::move(over), buttonName, play);
    outer->addWidget(page, 1);
    return page;
}

void PlayPage::offerCheck(std::function<void()> check) {
    button_->setLabel(QStringLiteral("Check"));
    button_->setAction(std::move(check));
}

void PlayPage::offerNext(bool last, std::function<void()> next) {
    button_->setLabel(last ? QStringLiteral("See my score") : QStringLiteral("Next"));
    button_->setAction(std::move(next));
}

void PlayPage::handOver(PlayPage*& page, QVBoxLayout* outer, GameResultOptions options) {
    // The page's button goes with it: a keyboard player goes on from the result's first button.
    const PmFocusHandoff handoff(page);
    // A null page still gets a result added below it.
    if (page) {
        page->hide();
        page->deleteLater();
        page = nullptr;
    }
    auto* result = new GameResult(std::move(options));
    outer->addWidget(result, 1);
    result->show();
    handoff.settle(PmFocusHandoff::firstControl(result), Qt::TabFocusReason);
}
