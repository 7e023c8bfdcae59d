// Karaoke lighting, level bars and the microphone button's taps and looks.

#include "app/ui/kit/accessible.h"
#include "app/ui/kit/voice_display.h"
#include "tests/support/harness.h"

#include <QAccessible>
#include <QTest>

using namespace kit;

namespace {
// The press shrink of the moment, for the test's eyes.
struct MicProbe : MicButton {
    using MicButton::MicButton;
    using MicButton::pressScale;
};
}  // namespace

// Tests the karaoke text colours, the level bars' heights and glide, and the microphone button's
// taps, accessibility state, size, growth and pulse.
class TestKitVoice : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test slot, so every test below sees the harness fakes.
    void initTestCase() { harness::installFakes(); }

    // The rows put the point where all ten words light between 0.94 and 0.9434, so a line lights
    // fully just before progress reaches 1. At 0.94, nine words are lit and word 9 is the current
    // one.
    void litCounts_data() {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<int>("lit");
        QTest::addColumn<int>("coral");  // index of the word being spoken, -1 for none
        QTest::newRow("0") << 0.0 << 0 << 0;
        QTest::newRow("0.5") << 0.5 << 5 << 5;
        QTest::newRow("0.9434 all lit") << 0.9434 << 10 << -1;
        QTest::newRow("0.94 one left") << 0.94 << 9 << 9;
        QTest::newRow("0.95") << 0.95 << 10 << -1;
        QTest::newRow("1") << 1.0 << 10 << -1;
    }
    // Checks the static lit count and each word's colour from the same progress. The colour
    // sequence must have one entry per space-separated word.
    void litCounts() {
        QFETCH(qreal, progress);
        QFETCH(int, lit);
        QFETCH(int, coral);
        const QString ten = QStringLiteral("un deux trois quatre cinq six sept huit neuf dix");
        const QColor spoken = Pm::ink, dim = Pm::alpha(Pm::ink, 0.3);
        Karaoke k(ten, progress, {.style = Pm::display(20, {.color = spoken}), .dim = dim, .current = Pm::coral});
        QCOMPARE(Karaoke::litCount(10, progress), lit);
        const auto cs = k.colours();
        QCOMPARE(cs.size(), 10);
        for (int i = 0; i < 10; ++i) {
            // Parsed as (i < lit || progress >= 1) ? spoken : (i == coral ? current : dim). For
            // the 0.94 row, words 0 to 8 are spoken, word 9 is coral, and no word is dim. A coral
            // value of -1 means no word takes the current colour.
            const QColor want = i < lit || progress >= 1 ? spoken : i == coral ? Pm::coral : dim;
            QCOMPARE(cs[i], want);
        }
    }

    // Splitting on single spaces turns a double space into an empty middle piece, and that piece
    // keeps its own colour slot.
    void piecesKeepEmptyOnes() {
        QCOMPARE(Karaoke::pieces(QStringLiteral("a  b")), (QStringList{"a", "", "b"}));
        Karaoke k(QStringLiteral("a  b"), 0.5, {.current = Pm::coral});
        // 3 pieces at 0.5: floor(1.59) = 1 lit, the empty middle piece is the current one.
        QCOMPARE(k.colours().at(1), Pm::coral);
    }

    // The image starts fully transparent, so any pixel the widget painted would show at (10, 10).
    void emptyTextShowsNothing() {
        Karaoke k(QString(), 0.5);
        k.resize(200, 40);
        QCOMPARE(k.heightForWidth(200), 0);
        QImage img(200, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        k.render(&img);
        QCOMPARE(img.pixel(10, 10), qRgba(0, 0, 0, 0));
    }

    // The heights depend only on level and count, so equal arguments give equal lists. Level 0
    // gives flat 4-pixel bars, and level 1 gives bars in [14.5, 34). Levels above 1 act as 1, and
    // the count sets the list length.
    void waveBars() {
        QCOMPARE(WaveBars::heights(0.42, 22), WaveBars::heights(0.42, 22));
        for (qreal h : WaveBars::heights(0, 22)) QCOMPARE(h, 4.0);
        for (qreal h : WaveBars::heights(1, 22)) {
            QVERIFY(h >= 14.5 - 1e-9);
            QVERIFY(h < 34);
        }
        QCOMPARE(WaveBars::heights(3, 14), WaveBars::heights(1, 14));  // clamped
        QCOMPARE(WaveBars::heights(0.5, 14).size(), 14);
        QVERIFY(WaveBars::heights(0.5, 22) != WaveBars::heights(0.6, 22));
    }

    // setLevel starts a glide instead of jumping. Straight after the call the bars still match
    // level 0, and they reach the level-1 heights within the QTRY timeout.
    void waveBarsGlide() {
        WaveBars w(0, {.count = 5});
        w.show();
        w.setLevel(1);
        QCOMPARE(w.shownHeights(), WaveBars::heights(0, 5));
        QTRY_COMPARE(w.shownHeights(), WaveBars::heights(1, 5));
    }

    // Only ready and recording call the tap callback; thinking and waiting ignore the click.
    void micTaps_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("calls");
        QTest::newRow("ready") << int(MicState::ready) << 1;
        QTest::newRow("recording") << int(MicState::recording) << 1;
        QTest::newRow("thinking") << int(MicState::thinking) << 0;
        QTest::newRow("waiting") << int(MicState::waiting) << 0;
    }
    void micTaps() {
        QFETCH(int, state);
        QFETCH(int, calls);
        int n = 0;
        MicButton b(MicState(state), [&] { ++n; });
        b.show();
        // The button is 116 × 116 in every state the rows cover.
        QCOMPARE(b.size(), QSize(116, 116));
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(n, calls);
    }

    // A screen reader hears the microphone as disabled exactly while a press does nothing;
    // the press shrink still shows then.
    void micAnnouncedDisabledWhileInert_data() { micTaps_data(); }
    // Reuses the micTaps rows: an inert state, where calls is 0, must be reported disabled, yet
    // the press shrink still animates below 0.97 and settles back to exactly 1.0. The final
    // setState swaps each row to a state of the other kind, so the disabled flag must flip.
    void micAnnouncedDisabledWhileInert() {
        QFETCH(int, state);
        QFETCH(int, calls);
        // Installed before the interface is queried, so the button reports the kit's role and
        // state.
        pmInstallAccessibility();
        int n = 0;
        MicProbe b(MicState(state), [&] { ++n; });
        b.show();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->state().disabled, calls == 0);
        QTest::mousePress(&b, Qt::LeftButton);
        QTRY_VERIFY(b.pressScale() < 0.97);
        QTest::mouseRelease(&b, Qt::LeftButton);
        QTRY_COMPARE(b.pressScale(), 1.0);
        QCOMPARE(n, calls);
        // The state follows the cycle.
        b.setState(calls == 0 ? MicState::ready : MicState::thinking);
        QCOMPARE(a->state().disabled, calls != 0);
    }

    // The face is 72 across when ready and grows by animation to 77.76 (72 × 1.08) while
    // recording. It is still below 77.7 right after setState, and it shrinks back to 72 when
    // waiting.
    void micGrowsWhileRecording() {
        MicButton b(MicState::ready, [] {});
        b.show();
        QCOMPARE(b.faceDiameter(), 72.0);
        b.setState(MicState::recording);
        QVERIFY(b.faceDiameter() < 77.7);
        QTRY_VERIFY(std::abs(b.faceDiameter() - 77.76) < 1e-6);
        b.setState(MicState::waiting);
        QTRY_VERIFY(std::abs(b.faceDiameter() - 72) < 1e-6);
    }

    // Only checks that the pulse value changes over time. Waiting is a state with no tap action,
    // yet the pulse still runs.
    void micPulseRepeats() {
        MicButton b(MicState::waiting, [] {});
        b.show();
        const qreal first = b.pulse();
        QTRY_VERIFY(b.pulse() != first);  // runs whatever the state
    }
};

PM_TEST_MAIN(TestKitVoice)
#include "tst_kit_voice.moc"
