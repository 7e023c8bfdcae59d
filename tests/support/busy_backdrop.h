#pragma once
// A busy, picture-like backdrop (night gradient, many bright dots, a word) for frosted
// panels: what the pictures show them over and what their paint speed is measured on.

#include <QWidget>

class BusyBackdrop : public QWidget {
public:
    // dots: how many bright dots; word: drawn large in the middle when not empty.
    explicit BusyBackdrop(int dots = 40, QString word = QStringLiteral("Bonjour"), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int dots_;
    QString word_;
};
