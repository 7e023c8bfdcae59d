#pragma once
// The town's own small parts: its near-white panel, its pill and its entrance.

#include "app/ui/theme.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class PmClock;
class QVBoxLayout;

namespace town {

// A near-white panel (white 95 %, radius 20, thin white border, soft dark shadow).
class LightPanel : public QWidget {
    Q_OBJECT
public:
    explicit LightPanel(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    // All of it but its rounded corners: what its nearly opaque fill covers.
    QRegion solidArea() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* column_ = nullptr;
    QImage look_;  // the panel drawn once per size: the map's zoom repaints it at each frame
};

// A small fully rounded label.
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(const QString& text, QColor background, QColor ink, std::optional<QColor> border = std::nullopt, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setLook(const QString& text, QColor background, QColor ink);
    QColor background() const { return background_; }
    QColor ink() const { return ink_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QColor background_, ink_;
    std::optional<QColor> border_;
};

// The entrance of item i: still for i × 60 ms, then over 500 ms it fades in and rises 14 px
// (ease-out cubic).
class Rise : public QWidget {
    Q_OBJECT
public:
    Rise(QWidget* child, int index, QWidget* parent = nullptr);
    int index() const { return index_; }
    QWidget* child() const { return child_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* child_;
    int index_;
    bool started_ = false;
    PmClock* clock_ = nullptr;
};

}  // namespace town
