/*
 * Builds the dark page shown when a lesson ends and hands it back without a parent, so the caller
 * decides where it lives. A scrolling column holds a centred heading that rises in, a glass panel
 * of result rows, a review note and the closing buttons, with confetti laid over the page. Rows
 * appear only for results that exist, and the buttons keep their own copies of the callbacks in
 * the facts.
 */
#include "app/ui/kit/button.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"
#include "app/screens/lessons/lesson_parts.h"

#include <QVBoxLayout>

using namespace kit;

namespace lessonparts {

QWidget* donePage(const DoneFacts& facts) {
    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->setObjectName(QStringLiteral("lesson.donePage"));
    auto* scroll = new FillScroll({}, {.padding = {20, 24, 20, 20}});
    screen->column()->addWidget(scroll, 1);
    QWidget* content = scroll->content();
    QVBoxLayout* col = scroll->column();
    // Together with the stretch below the review note, this splits spare height evenly, so short
    // content sits centred vertically.
    col->addStretch(1);

    auto* party = new PmText(QStringLiteral("🎉"), Pm::text(60, {.height = 1.2}));
    party->setAlignment(Qt::AlignHCenter);
    auto* title = new PmText(QStringLiteral("Leçon terminée !"), Pm::display(30, {.color = Pm::white}));
    title->setObjectName(QStringLiteral("lesson.doneTitle"));
    title->setAlignment(Qt::AlignHCenter);
    auto* finished = new PmText(QStringLiteral("You finished “") + facts.title + QStringLiteral("”."), Pm::text(15, {.color = Pm::alpha(Pm::white, 0.8), .weight = 600}));
    finished->setObjectName(QStringLiteral("lesson.doneLine"));
    finished->setAlignment(Qt::AlignHCenter);
    // The column receives the returned wrappers rather than the texts themselves.
    const QList<Pop*> risen = rise({party, title, finished}, content);
    col->addWidget(risen[0]);
    col->addSpacing(6);
    col->addWidget(risen[1]);
    col->addSpacing(6);
    col->addWidget(risen[2]);
    col->addSpacing(22);

    auto* panel = new Glass(nullptr, {.padding = {16, 14, 16, 14}});
    panel->setObjectName(QStringLiteral("lesson.doneRows"));
    panel->column()->setSpacing(10);
    // This row appears only when a sentence was scored; for example, a score of 87 reads "87%".
    if (facts.speakScore) {
        auto* r = new ResultRow(QStringLiteral("🗣️  Speaking match"), {.value = QStringLiteral("%1%").arg(*facts.speakScore), .dark = true});
        r->setObjectName(QStringLiteral("lesson.rowSpeak"));
        panel->column()->addWidget(r);
    }
    // For example, 3 correct out of 4 questions reads "3 of 4"; a lesson with no questions shows
    // no quiz row.
    if (facts.questions > 0) {
        auto* r = new ResultRow(QStringLiteral("✅  Quick check"), {.value = QStringLiteral("%1 of %2").arg(facts.correct).arg(facts.questions), .dark = true});
        r->setObjectName(QStringLiteral("lesson.rowQuiz"));
        panel->column()->addWidget(r);
    }
    // The experience row is always shown; for example, 40 XP counts up to "+40 XP".
    auto* xp = new CountUp(facts.xp, Pm::text(14.5, {.color = Pm::amber, .weight = 800}), {.prefix = QStringLiteral("+"), .suffix = QStringLiteral(" XP")});
    xp->setObjectName(QStringLiteral("lesson.xp"));
    auto* xpRow = new ResultRow(QStringLiteral("⭐  Experience"), {.valueWidget = xp, .dark = true});
    xpRow->setObjectName(QStringLiteral("lesson.rowXp"));
    panel->column()->addWidget(xpRow);
    col->addWidget(new Pop(panel, 0, content));
    col->addSpacing(16);

    auto* review = new PmText(QStringLiteral("These sentences will come back in your review tomorrow, just before you would forget them."),
                              Pm::text(13, {.color = Pm::alpha(Pm::white, 0.7)}));
    review->setObjectName(QStringLiteral("lesson.reviewLine"));
    review->setAlignment(Qt::AlignHCenter);
    col->addWidget(review);

    col->addStretch(1);
    col->addSpacing(24);
    if (facts.hasNext) {
        // The callback is copied so the button does not depend on the facts outliving it, and an
        // empty callback makes the tap do nothing.
        auto onNext = facts.onNext;
        auto* next = new PmButton(QStringLiteral("Next lesson"),
                                  [onNext] {
                                      if (onNext) onNext();
                                  },
                                  {.warm = true});
        next->setObjectName(QStringLiteral("lesson.nextLesson"));
        col->addWidget(next);
        col->addSpacing(10);
    }
    // The callback is copied for the same reason, and an empty callback makes "Done" do nothing.
    auto onDone = facts.onDone;
    auto* done = new GmButton(QStringLiteral("Done"),
                              [onDone] {
                                  if (onDone) onDone();
                              },
                              {.dark = true});
    done->setObjectName(QStringLiteral("lesson.done"));
    col->addWidget(done);

    // On the page inside the phone card, not on the backdrop around it.
    auto* confetti = new Confetti(screen->page(), 60);
    // Confetti is raised so it draws above the widgets already placed on the page.
    confetti->raise();
    return screen;
}

}  // namespace lessonparts
