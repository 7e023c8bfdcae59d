#pragma once
// The segmented choice: a light violet track with one equal cell per choice, the chosen one
// white. It is one radio group for the keyboard: one Tab stop (the chosen cell), and the
// arrow keys move the choice along the cells.

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

namespace kit {
class Pressable;
}  // namespace kit

class PmClock;
class PmText;

struct PmSegOptions {
    // Each cell's object name is this prefix and its value.
    QString namePrefix;
    // The white cell slides to a new choice (else the look fades to it).
    bool slide = false;
    int labelWeight = 700;
    // A page's tab row: the cells stand apart, 38 high, the chosen one filled purple with
    // white text and the others pale with muted text scaled down to fit; each is read as a
    // tab. The keyboard is the same: one stop, moved by the arrows.
    bool tabs = false;
};

class PmSeg : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString value;
        QString label;
    };
    // onChange gets the value a tap or an arrow chose; the owner shows it with setSelected.
    PmSeg(QVector<Item> items, const QString& selected, std::function<void(const QString&)> onChange, PmSegOptions options = {}, QWidget* parent = nullptr);

    QString selected() const { return selected_; }
    // Moves the white cell to a new choice.
    void setSelected(const QString& value);
    // Another set of choices: the cells are made again only when their values differ.
    void setItems(QVector<Item> items, const QString& selected);
    // The cell of a value, or null.
    kit::Pressable* cellOf(const QString& value) const;
    QSize sizeHint() const override { return {240, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QRectF cell(qreal index) const;
    int indexOf(const QString& value) const;
    void makeCells();
    void showSelected();
    // The chosen cell is the group's Tab stop (the first, while none is chosen); the
    // keyboard's place in the group follows the choice.
    void placeStop();

    QVector<Item> items_;
    QString selected_;
    std::function<void(const QString&)> onChange_;
    PmSegOptions options_;
    QList<kit::Pressable*> cells_;
    QList<PmText*> labels_;
    qreal pos_ = -1;  // the white cell's place (between two while it slides)
    qreal from_ = -1, to_ = -1;
    PmClock* move_ = nullptr;
};
