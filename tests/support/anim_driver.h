#pragma once
// A hand-driven animation clock: while one exists, every Qt animation (and so every kit
// clock) moves only when the test calls advance(), in steps of one 60 Hz frame.

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>

class TestAnimationDriver : public QAnimationDriver {
public:
    TestAnimationDriver() {
        install();
        ++live();
    }
    ~TestAnimationDriver() override {
        --live();
        uninstall();
    }
    // Whether one is installed now: the animations then wait for advance(), not the clock.
    static bool installed() { return live() > 0; }

    // Moves time on by ms, frame by frame, handling the events each frame posts.
    void advance(int ms, int frameMs = 16) {
        while (ms > 0) {
            const int step = qMin(ms, frameMs);
            time_ += step;
            ms -= step;
            advanceAnimation();
            QCoreApplication::processEvents();
        }
    }
    qint64 elapsed() const override { return time_; }

protected:
    // Never stops once started, so the time the animations see is only what advance() added.
    void start() override {
        if (!isRunning()) QAnimationDriver::start();
    }
    void stop() override {}

private:
    static int& live() {
        static int n = 0;
        return n;
    }
    qint64 time_ = 0;
};
