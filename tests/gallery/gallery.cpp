// pm-gallery <outdir>: every component of the kit in its main states, drawn offscreen,
// one PNG per component, to look at the kit without running the app.

#include "app/base/api.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/kit.h"
#include "app/ui/theme.h"
#include "tests/support/busy_backdrop.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace kit;

namespace {

// A sheet: a titled column of samples on cream or night.
class Sheet : public QWidget {
public:
    // Fixes the width so each picture has a known width; the height is left to the adjustSize call
    // in main. The title is the first item in the column, and its colour follows the dark flag.
    Sheet(const QString& name, bool dark, int width) : name_(name), dark_(dark) {
        setFixedWidth(width);
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(20, 16, 20, 20);
        col_->setSpacing(14);
        auto* title = new PmText(name, Pm::text(12, {.color = dark ? Pm::alpha(Pm::white, 0.6) : Pm::muted, .weight = 700}));
        col_->addWidget(title);
    }
    // Used by main as the picture's file name, spaces turned to underscores: "PmChip on dark" is
    // written as PmChip_on_dark.png.
    QString name() const { return name_; }
    // A row: a caption at the left, then the samples.
    QHBoxLayout* row(const QString& caption) {
        // The caption sits in a vertical box above a horizontal layout, and that box is appended
        // to the column. The horizontal layout is returned so the caller can add samples to it
        // directly.
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        auto* cap = new PmText(caption, Pm::text(11, {.color = dark_ ? Pm::alpha(Pm::white, 0.55) : Pm::muted}));
        box->addWidget(cap);
        auto* r = new QHBoxLayout;
        r->setSpacing(14);
        box->addLayout(r);
        col_->addLayout(box);
        return r;
    }
    // Adds a widget straight under the column, with no caption.
    void add(QWidget* w) { col_->addWidget(w); }
    // Gives callers the column itself, for spacing or stretch after the last sample.
    QVBoxLayout* column() const { return col_; }
    // Optional hook that main runs just before grabbing this sheet; it is empty unless a block
    // sets it.
    std::function<void()> beforeGrab;

protected:
    // Fills the whole sheet on every paint, so the grabbed picture carries the cream or night
    // background rather than the window's default.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (dark_) p.fillRect(rect(), Pm::nightGradient(rect()));
        else p.fillRect(rect(), Pm::cream);
    }

private:
    QString name_;
    bool dark_;
    QVBoxLayout* col_;
};

// A no-op tap handler: samples given it are drawn as actionable, while those given nullptr are the
// ones whose captions say dimmed.
void nothing() {}

// Every sheet is created without a parent, and the list passes to the caller; main shows each
// sheet and later deletes them all with qDeleteAll.
QList<Sheet*> build() {
    QList<Sheet*> sheets;
    // Defaults are light and 460 wide. Each sheet is appended as it is made, so the blocks below
    // set the order in which the pictures are written.
    auto sheet = [&](const QString& name, bool dark = false, int width = 460) {
        auto* s = new Sheet(name, dark, width);
        sheets << s;
        return s;
    };

    {
        auto* s = sheet("PmText");
        const QString longText = QStringLiteral(
            "Le petit déjeuner se prend souvent au café du coin, avec un croissant et un grand crème, avant de "
            "partir au travail en métro. On lit le journal, on parle du temps et des nouvelles du quartier. "
            "Puis chacun repart de son côté, content de cette pause tranquille du matin.");
        // The same paragraph, capped at 1, 2 and 6 lines, shows how the text is cut at each limit.
        for (int lines : {1, 2, 6}) {
            auto* t = new PmText(longText, Pm::text(15));
            t->setMaxLines(lines);
            s->row(QStringLiteral("max %1 line(s)").arg(lines))->addWidget(t);
        }
        s->row("display 28")->addWidget(new PmText("Bien joué !", Pm::display(28)));
        s->row("label")->addWidget(new PmLabel("Today's plan"));
    }
    {
        auto* s = sheet("PmCard");
        auto* r = s->row("plain · butter · tappable radius 16");
        r->addWidget(new PmCard(new PmText("A white card", Pm::text(15))));
        r->addWidget(new PmCard(new PmText("Butter", Pm::text(15)), {.colour = Pm::butter}));
        r->addWidget(new PmCard(new PmText("Tap me", Pm::text(15)), {.onTap = nothing, .radius = 16}));
        s->column()->addSpacing(20);
    }
    {
        auto* s = sheet("PmButton");
        s->add(new PmButton("Continue", nothing));
        s->add(new PmButton("Start speaking", nothing, {.warm = true, .icon = QStringLiteral("🎙")}));
        s->add(new PmButton("Try again", nothing, {.ghost = true}));
        s->add(new PmButton("Saving", nothing, {.busy = true}));
        s->add(new PmButton("No action (dimmed)", nullptr));
        s->column()->addSpacing(16);
    }
    {
        auto* s = sheet("PmChip");
        auto* r = s->row("default · selected · colour");
        r->addWidget(new PmChip("A1", {.onTap = nothing}));
        r->addWidget(new PmChip("Selected", {.selected = true, .onTap = nothing}));
        r->addWidget(new PmChip("Green", {.colour = Pm::green}));
        r->addStretch(1);
    }
    {
        auto* s = sheet("PmChip on dark", true);
        auto* r = s->row("onDark");
        r->addWidget(new PmChip("🔊 Listen", {.onDark = true, .onTap = nothing}));
        r->addWidget(new PmChip("🐢 Slowly", {.onDark = true}));
        r->addStretch(1);
    }
    {
        auto* s = sheet("PmBar");
        // The values run outside 0..1 (−0.5 and 1.4), so the picture shows how the bar treats
        // out-of-range input next to ordinary values.
        for (qreal v : {-0.5, 0.0, 0.35, 0.8, 1.4}) s->row(QStringLiteral("value %1").arg(v))->addWidget(new PmBar(v, {.height = 8}));
        s->row("green, height 6")->addWidget(new PmBar(0.6, {.colour = Pm::green, .height = 6}));
    }
    {
        auto* s = sheet("PmRing");
        // The third ring gets 1.3, above one, beside two values in range.
        auto* r = s->row("62 · 84 · 104 (0.25, 0.72, 1.3)");
        r->addWidget(new PmRing(0.25, {.size = 62, .colour = Pm::amber, .child = new PmText("25%", Pm::text(13, {.weight = 800}))}));
        r->addWidget(new PmRing(0.72, {.size = 84, .colour = Pm::green, .child = new PmText("72", Pm::display(22))}));
        r->addWidget(new PmRing(1.3, {.size = 104, .colour = Pm::purple, .child = new PmText("100", Pm::display(28))}));
        r->addStretch(1);
    }
    {
        auto* s = sheet("PmImage");
        auto* r = s->row("no path · failed load");
        // Two ways to be without a picture: an empty path, and a file URL that points nowhere.
        // Both are given an emoji.
        auto* a = new PmImage("", {.emoji = QStringLiteral("🥐")});
        a->setFixedSize(180, 130);
        auto* b = new PmImage("file:///nonexistent/picture.jpg", {.emoji = QStringLiteral("🗼")});
        b->setFixedSize(180, 130);
        r->addWidget(a);
        r->addWidget(b);
        r->addStretch(1);
    }
    {
        auto* s = sheet("PmProblem");
        s->add(new PmProblem(kUnreachableText, nothing));
    }
    {
        auto* s = sheet("Glass", true);
        // The panels are children of the stage and placed with setGeometry, not a layout. The
        // stage's fixed 300 height holds both: one spans 20..130, the other 160..270.
        auto* stage = new BusyBackdrop;
        stage->setFixedHeight(300);
        // An invalid QColor leaves the label without a colour of its own; its text states the
        // default each panel is expected to give.
        auto* dark = new Glass(new PmText("Dark panel: default text is white", Pm::text(15).withColor(QColor())), {}, stage);
        dark->setGeometry(20, 20, 380, 110);
        auto* light = new Glass(new PmText("Light panel: default text is ink", Pm::text(15).withColor(QColor())), {.light = true, .radius = PmCorners(8, 28, 8, 28)},
                                stage);
        light->setGeometry(20, 160, 380, 110);
        s->add(stage);
    }
    {
        for (bool wide : {true, false}) {
            // Widths of 1000 and 700 draw the same page as wide and narrow.
            auto* s = sheet(wide ? "PhoneFrame wide" : "PhoneFrame narrow", false, wide ? 1000 : 700);
            auto* page = new QWidget;
            auto* l = new QVBoxLayout(page);
            l->addWidget(new GmTopBar("Lessons"));
            l->addStretch(1);
            auto* frame = new PhoneFrame(page);
            frame->setFixedHeight(420);
            s->add(frame);
        }
    }
    {
        auto* s = sheet("PmSpinner");
        auto* r = s->row("28/3 purple · 20/2.4 ink");
        r->addWidget(new PmSpinner(Pm::purple, 28, 3));
        r->addWidget(new PmSpinner(Pm::ink, 20, 2.4));
        r->addStretch(1);
    }
    {
        auto* s = sheet("Karaoke");
        const QString line = QStringLiteral("Je voudrais un café et un croissant, s'il vous plaît");
        // Four progress values from none to full, including 0.95 just short of the end.
        for (qreal p : {0.0, 0.5, 0.95, 1.0})
            s->row(QStringLiteral("progress %1").arg(p))->addWidget(new Karaoke(line, p, {.style = Pm::display(22), .dim = Pm::alpha(Pm::ink, 0.30)}));
    }
    {
        auto* s = sheet("WaveBars");
        for (qreal l : {0.0, 0.35, 1.0}) s->row(QStringLiteral("level %1").arg(l))->addWidget(new WaveBars(l));
    }
    {
        auto* s = sheet("WaveBars on dark", true);
        s->row("level 0.6, 14 bars, white")->addWidget(new WaveBars(0.6, {.colour = Pm::white, .count = 14}));
    }
    {
        auto* s = sheet("MicButton", false, 560);
        auto* r = s->row("ready · recording · thinking · waiting");
        // One button per state, in the order named by the caption.
        for (MicState st : {MicState::ready, MicState::recording, MicState::thinking, MicState::waiting}) r->addWidget(new MicButton(st, nothing));
        r->addStretch(1);
    }
    {
        auto* s = sheet("Pop");
        auto* r = s->row("arrived · waiting (invisible)");
        r->addWidget(new Pop(new PmCard(new PmText("Arrived", Pm::text(15)))));
        // The caption names this the waiting, invisible case, beside the first Pop, which uses the
        // default second argument.
        r->addWidget(new Pop(new PmCard(new PmText("Waiting", Pm::text(15))), 100000));
        s->column()->addSpacing(20);
    }
    {
        auto* s = sheet("Fx");
        auto* r = s->row("at rest: shake · flash · streak");
        // No effect is triggered, so each wrapper is drawn at rest, as the caption says.
        r->addWidget(new Fx(FxKind::shake, {}, new PmChip("Shake")));
        r->addWidget(new Fx(FxKind::flash, {}, new PmChip("Flash")));
        r->addWidget(new Fx(FxKind::streak, {}, new PmChip("Streak", {.selected = true})));
        r->addStretch(1);
    }
    {
        auto* s = sheet("Bob");
        auto* t = new PmText(QStringLiteral("🦉"), Pm::text(64, {.height = 1.2}));
        s->row("floating emoji")->addWidget(new Bob(t));
    }
    {
        auto* s = sheet("Confetti", true);
        auto* stage = new QWidget;
        stage->setFixedHeight(360);
        auto* c = new Confetti(stage);
        s->add(stage);
        // Sets the confetti to one fixed time just before the grab, so the picture shows that
        // moment rather than whatever point the animation has reached.
        s->beforeGrab = [c] { c->setTime(1.6); };
    }
    {
        auto* s = sheet("PulseButton");
        auto* r = s->row("still · pulsing · not enabled");
        r->addWidget(new PulseButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 26), {.size = 64, .onTap = nothing, .label = "Play"}));
        r->addWidget(new PulseButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 26), {.size = 64, .pulsing = true, .onTap = nothing, .label = "Play"}));
        r->addWidget(new PulseButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 26), {.size = 64, .enabled = false, .label = "Play"}));
        r->addStretch(1);
        s->column()->addSpacing(20);
    }
    {
        for (bool dark : {false, true}) {
            // The sheet stays light in both cases, because the dark look comes from the screen's
            // own option.
            auto* s = sheet(dark ? "GmScreen dark" : "GmScreen light", false, 520);
            auto* screen = new GmScreen(nullptr, {.dark = dark});
            // The over-long title checks the one-line ellipsis; the chip's colours and border
            // switch with dark.
            screen->column()->addWidget(new GmTopBar(
                "A very long title that must stay on one line and end with an ellipsis",
                {.chip = new GmChip("3 / 10", {.background = dark ? Pm::alpha(Pm::white, 0.18) : Pm::lilac, .ink = dark ? Pm::white : Pm::purple, .bordered = dark}),
                 .dark = dark}));
            // The note and the spinner both take stretch 1, so they share the height left in the
            // 560-high screen.
            screen->column()->addWidget(new GmNote("Nothing in this topic yet. Please come back soon.", {.dark = dark}), 1);
            screen->column()->addWidget(new GmSpinner({.dark = dark, .text = "Loading the lesson…"}), 1);
            screen->setFixedHeight(560);
            s->add(screen);
        }
    }
    {
        auto* s = sheet("GmIconButton");
        auto* r = s->row("light · coloured · text");
        r->addWidget(new GmIconButton(new PmIcon(PmIcon::Kind::back, Pm::ink, 20), {.onTap = nothing, .label = "Back"}));
        r->addWidget(new GmIconButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 20), {.onTap = nothing, .colour = Pm::coral, .label = "Play"}));
        r->addWidget(new GmIconButton(QStringLiteral("💡"), {.onTap = nothing, .label = "Hint"}));
        r->addStretch(1);
    }
    {
        auto* s = sheet("GmIconButton dark", true);
        auto* r = s->row("dark");
        r->addWidget(new GmIconButton(new PmIcon(PmIcon::Kind::back, Pm::white, 20), {.onTap = nothing, .dark = true, .label = "Back"}));
        r->addStretch(1);
    }
    {
        auto* s = sheet("GmChip");
        auto* r = s->row("plain · tappable · disabled (40 %)");
        r->addWidget(new GmChip("Plain label"));
        r->addWidget(new GmChip("Tap", {.background = Pm::peach, .ink = Pm::coral, .onTap = nothing}));
        r->addWidget(new GmChip("Disabled", {.onTap = nothing, .enabled = false}));
        r->addStretch(1);
        auto* m = new GmChip(
            "A multiline chip whose long text wraps on several lines, up to six of them, and then is cut with an ellipsis when there is still more to say about it all, "
            "really much more than fits",
            {.background = Pm::butter, .ink = Pm::brown, .multiline = true});
        m->setMaximumWidth(300);
        s->row("multiline")->addWidget(m);
    }
    {
        auto* s = sheet("GmButton");
        s->add(new GmButton("Hear it again", nothing));
        s->add(new GmButton("Small", nothing, {.small = true}));
        s->add(new GmButton("No action (45 %)", nullptr));
    }
    {
        auto* s = sheet("GmButton dark", true);
        s->add(new GmButton("Skip", nothing, {.dark = true}));
        s->add(new GmButton("Small dark", nothing, {.dark = true, .small = true}));
    }
    {
        auto* s = sheet("GmPaper");
        auto* paper = new GmPaper;
        paper->column()->addWidget(new PmLabel("Note", Pm::brown));
        paper->column()->addSpacing(6);
        paper->column()->addWidget(new PmText("« Tu » is for friends, « vous » for everyone else.", Pm::text(15)));
        s->add(paper);
        s->column()->addSpacing(20);
    }
    {
        auto* s = sheet("ResultRow");
        auto* card = new PmCard;
        card->column()->setSpacing(10);
        card->column()->addWidget(new ResultRow("Right answers", {.value = "8 / 10"}));
        card->column()->addWidget(new ResultRow("Best streak", {.value = "5", .valueColour = Pm::green}));
        card->column()->addWidget(new ResultRow("⭐  Experience", {.valueWidget = new CountUp(40, Pm::text(14.5, {.weight = 800}), {.prefix = "+", .suffix = " XP"})}));
        card->column()->addWidget(new ResultRow("No value"));
        s->add(card);
        s->column()->addSpacing(20);
    }
    {
        auto* s = sheet("SegDots");
        // colour(done) returns a per-index colour function. With colour(2) on five segments,
        // indices 0 and 1 are green, 2 is coral, and 3 and 4 are track.
        auto colour = [](int done) { return [done](int i) { return i < done ? Pm::green : i == done ? Pm::coral : Pm::track; }; };
        s->row("5 segments, height 8")->addWidget(new SegDots(5, colour(2), 8));
        // The 30 and 31 segment rows differ by one segment, and their captions give gaps of 5 and
        // 2.
        s->row("30 segments (gap 5)")->addWidget(new SegDots(30, colour(12), 8));
        s->row("31 segments (gap 2)")->addWidget(new SegDots(31, colour(12), 8));
        // Zero segments is the empty edge case.
        s->row("0 segments")->addWidget(new SegDots(0, colour(0), 8));
    }
    {
        auto* s = sheet("CountUp");
        auto* r = s->row("0 · 7 · +120 XP");
        r->addWidget(new CountUp(0, Pm::display(28)));
        r->addWidget(new CountUp(7, Pm::display(28)));
        r->addWidget(new CountUp(120, Pm::display(28), {.prefix = "+", .suffix = " XP"}));
        r->addStretch(1);
    }
    {
        auto* s = sheet("FillScroll");
        // A stretch goes between the text and the button, so on this 260-high page the button is
        // pushed to the bottom.
        auto* fs = new FillScroll({new PmText("Short page: the button sits at the bottom", Pm::text(15))}, {.padding = QMargins(16, 16, 16, 16)});
        fs->column()->addStretch(1);
        fs->column()->addWidget(new PmButton("Continue", nothing));
        fs->setFixedHeight(260);
        s->add(fs);
    }
    {
        auto* s = sheet("DashedRRect");
        class Dashed : public QWidget {
        protected:
            // Draws two 190×110 outlines side by side, at x 0 and x 210; the widget's 112 height
            // holds them.
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                DashedRRect{QColor::fromRgba(0xFFD9CFBF), 22, 2, 1}.paint(p, QRectF(0, 0, 190, 110));
                DashedRRect{Pm::purple, 12, 3, 6}.paint(p, QRectF(210, 0, 190, 110));
            }
        };
        auto* d = new Dashed;
        d->setFixedHeight(112);
        s->row("card outline · purple 3 px inset 6")->addWidget(d);
    }
    return sheets;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform has to be chosen before QApplication is built; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Exit code 2 for a usage error, 1 when the folder cannot be made.
    if (argc < 2) {
        std::fprintf(stderr, "usage: pm-gallery <outdir>\n");
        return 2;
    }
    // The theme and accessibility are installed before any sheet is built.
    Pm::theme(app);
    pmInstallAccessibility();
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QList<Sheet*> sheets = build();
    for (Sheet* s : sheets) {
        // adjustSize gives each sheet its height from its contents; showing the sheets starts
        // their entrances before the timed grab.
        s->adjustSize();
        s->show();
    }
    // Let every entrance and fill reach its end, then take the pictures.
    int failures = 0;
    QTimer::singleShot(1700, &app, [&] {
        for (Sheet* s : sheets) {
            // Runs the sheet's hook, if any, right before its picture is taken.
            if (s->beforeGrab) s->beforeGrab();
            const QString file = QDir(out).filePath(QString(s->name()).replace(' ', '_') + ".png");
            // A failed save is reported and counted, and the loop carries on with the next sheet.
            if (!s->grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                ++failures;
            }
        }
        // Counts only the pictures written, e.g. 30 sheets with one failure prints 29.
        std::printf("%d pictures in %s\n", int(sheets.size()) - failures, qPrintable(out));
        qDeleteAll(sheets);
        // Ends the event loop started below, with 1 when any picture failed.
        app.exit(failures ? 1 : 0);
    });
    return app.exec();
}
