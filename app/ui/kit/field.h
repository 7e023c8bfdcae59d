#pragma once
// The app's text fields: one line (PmField) and several (PmTextArea). Both sit on white with
// a thin beige outline that turns purple while focused; the looks that differ between screens
// (size, face, corner, outline while focused) are options, so every field is drawn by one
// piece and takes its colours from the theme.

#include "app/ui/theme.h"

#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>

struct PmFieldOptions {
    QString hint;          // placeholder, gone once something is typed
    QString label;         // the field's name (the label shown with it); the hint when empty
    int maxLength = 0;     // 0: no limit
    bool obscure = false;  // a password: every letter as "•"
    Pm::TextStyle style = Pm::text(15, {.weight = 600});
    int height = 50;
    qreal radius = 15;
    qreal outline = 1.2;  // 0: no outline (a field on a white pill)
    qreal focusOutline = 1.6;
    QColor focusColour = Pm::purple;
    QMargins margins = {14, 0, 14, 0};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class PmField : public QLineEdit {
    Q_OBJECT
public:
    explicit PmField(const PmFieldOptions& options = {}, QWidget* parent = nullptr);
    const PmFieldOptions& options() const { return options_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    PmFieldOptions options_;
};

struct PmTextAreaOptions {
    QString hint;
    QString label;  // as a one-line field's
    Pm::TextStyle style = Pm::text(15);
    int minLines = 0;  // 0: no bound
    int maxLines = 0;
    qreal radius = 16;
    int padding = 8;
};

// Several lines of plain text: pasted formatting never arrives; Tab moves the focus on.
class PmTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PmTextArea(const PmTextAreaOptions& options = {}, QWidget* parent = nullptr);
};
