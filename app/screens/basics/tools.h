#pragma once
// The hands-on tabs of the number, clock and calendar topics: each shows a French line
// that follows what the learner picks, to hear normally or slowly.

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

#include <memory>

namespace kit {
class GmChip;
}  // namespace kit
class PmButton;
class PmText;
class QVariantAnimation;
class QVBoxLayout;

namespace basics {

class MonthGrid;
class ToolLine;

// Any whole number up to 999 999 on a keypad, grouped and in words.
class NumbersTool : public QWidget {
    Q_OBJECT
public:
    explicit NumbersTool(QWidget* parent = nullptr);
    QString typed() const { return typed_; }
    void press(const QString& key);
    void setTyped(const QString& digits);
    ToolLine* line() const { return line_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Digits and Backspace typed anywhere in the window while the tool shows press its keys.
    bool eventFilter(QObject* watched, QEvent* e) override;

    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    // Gives the French line the height its longest number and a gloss of two lines take at
    // this width, so the keypad under it stays where it is whatever is typed.
    void reserveLine();
    QString typed_ = QStringLiteral("21");
    std::unique_ptr<QRandomGenerator> random_;
    ToolLine* line_;
    PmText* figure_;
    QPointer<QWidget> typingIn_;  // the window whose typed keys come here
    PmText* measure_ = nullptr;   // hidden: the longest numbers laid out at the line's width
};

// The face and hands for a time in minutes since midnight (fractional while gliding).
class ClockFace : public QWidget {
    Q_OBJECT
public:
    explicit ClockFace(double value, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    // The tip of a hand of turns t and length l from the centre c.
    static QPointF handTip(QPointF c, double turns, double length);
    // The face's radius: half its 210 px box (the widget is wider and taller for the shadow).
    static constexpr double kRadius = 105;
    static constexpr double kMinuteHand = 78, kHourHand = 52;
    // Where numeral i (1 … 12) is drawn round the centre c: its ink's box.
    static QRectF numeralBox(QPointF c, int i);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_;
};

class ClockTool : public QWidget {
    Q_OBJECT
public:
    explicit ClockTool(QWidget* parent = nullptr);
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    bool twentyFour() const { return twentyFour_; }
    void step(int minutes);
    void setTime(int hour, int minute);
    void setTwentyFour(bool on);
    ToolLine* line() const { return line_; }
    ClockFace* face() const { return face_; }

private:
    void refresh();
    int hour_ = 15;
    int minute_ = 15;
    bool twentyFour_ = false;
    ToolLine* line_;
    ClockFace* face_;
    QVariantAnimation* glide_;
    PmButton* everyday_;
    PmButton* formal_;
    QWidget* now_;  // the chip before the two mode buttons
};

class CalendarTool : public QWidget {
    Q_OBJECT
public:
    explicit CalendarTool(QWidget* parent = nullptr);
    QDate today() const { return today_; }
    QDate selected() const { return d_; }
    void select(const QDate& d);
    ToolLine* line() const { return line_; }

private:
    void build();
    void render();
    QDate today_;
    QDate d_;
    ToolLine* line_;
    QVBoxLayout* body_;
    PmText* monthTitle_ = nullptr;
    MonthGrid* grid_ = nullptr;
    QList<QWidget*> days_;
    QList<kit::GmChip*> months_;
};

}  // namespace basics
