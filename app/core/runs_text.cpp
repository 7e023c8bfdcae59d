/*
 * A widget holding text runs: setRuns stores them and asks for a repaint, and plainText joins
 * their texts in order. It reports a fixed 100x20 size and paints nothing.
 */
#include "app/core/runs_text.h"

RunsText::RunsText(Pm::TextStyle style, Qt::Alignment align, QWidget* parent)
    : QWidget(parent), style_(std::move(style)), align_(align) {}
void RunsText::setRuns(QVector<Run> runs) { runs_ = std::move(runs); update(); }
QString RunsText::plainText() const {
    QString s;
    for (const auto& r : runs_) s += r.text;
    return s;
}
QSize RunsText::sizeHint() const { return {100, 20}; }
int RunsText::heightForWidth(int) const { return 20; }
void RunsText::paintEvent(QPaintEvent*) {}
