#pragma once
// "Dress rehearsal": a practice paper in one go (listening, reading, writing, speaking),
// then a rough NCLC level per skill next to the learner's target.

#include "app/base/json.h"

#include <QWidget>

class GameFrame;

class ExamScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExamScreen(QWidget* parent = nullptr);
    ~ExamScreen() override;
    GameFrame* frame() const { return frame_; }

    static constexpr const char* kPath = "/api/exam";

private:
    GameFrame* frame_;
};
