#pragma once
// The dark panel that shows the selected item of a topic and the French line of a tool,
// the line itself with its two chips, and the pale tip box at the foot of a tool.

#include <QString>
#include <QWidget>

class Meaning;
class PmText;
class QVBoxLayout;

namespace basics {

// Radius 24, a diagonal gradient from dusk to night, a soft dark shadow, 16 px inside.
class FocusPanel : public QWidget {
    Q_OBJECT
public:
    explicit FocusPanel(QWidget* child = nullptr, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* column_;
};

// The French line of a tool: the text, a note, its gloss and "🔊 Listen" / "🐢 Slowly".
class ToolLine : public FocusPanel {
    Q_OBJECT
public:
    ToolLine(const QString& text, const QString& note, QWidget* parent = nullptr);
    void set(const QString& text, const QString& note);
    QString text() const { return text_; }
    QString note() const;

private:
    QString text_;
    PmText* line_;
    PmText* note_;
    Meaning* meaning_;
};

// "💡 " and the tip on pale amber.
QWidget* tipCard(const QString& text);

}  // namespace basics
