#pragma once
// The main frame. For now a plain page with the learner's name and the four tabs.

#include <QWidget>

class PmText;

class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(QWidget* parent = nullptr);

private:
    void refresh();
    PmText* greeting_;
};
