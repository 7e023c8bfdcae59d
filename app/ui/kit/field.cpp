/*
 * Builds the two text inputs from their option structs. PmField keeps its options and paints its
 * rounded white box itself, beneath the QLineEdit's own drawing of text and cursor. PmTextArea
 * applies everything once through a style sheet and keeps nothing. Both name themselves for screen
 * readers by label, falling back to hint. PmField repaints on focus changes because its outline
 * width and colour depend on hasFocus().
 */
#include "app/ui/kit/field.h"

#include <QFontMetrics>
#include <QPainter>

PmField::PmField(const PmFieldOptions& o, QWidget* parent) : QLineEdit(parent), options_(o) {
    setPlaceholderText(o.hint);
    // A reader names the field by what it is for, whatever is typed in it; the hint names
    // it only when nothing else does.
    setAccessibleName(o.label.isEmpty() ? o.hint : o.label);
    if (!o.label.isEmpty()) setAccessibleDescription(o.hint);
    // A maxLength of 0 or less leaves Qt's default limit in place.
    if (o.maxLength > 0) setMaxLength(o.maxLength);
    setFrame(false);
    setFont(o.style.font());
    setTextMargins(o.margins);
    setAlignment(o.alignment);
    setFixedHeight(o.height);
    // The macOS focus rectangle is turned off; the focused outline painted below replaces it.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The rounded box is painted here; the line edit draws only the text and the cursor.
    QString sheet = QStringLiteral("QLineEdit{background:transparent;border:none;");
    if (o.obscure) {
        setEchoMode(QLineEdit::Password);
        // The style sheet takes the mask character as a code point, here that of the bullet.
        sheet += QStringLiteral("lineedit-password-character:%1;").arg(int(QChar(u'•').unicode()));
    }
    setStyleSheet(sheet + QLatin1Char('}'));
    // A transparent base lets the painted white box show through. The text colour falls back to
    // Pm::ink when the style's colour is invalid.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, o.style.color.isValid() ? o.style.color : Pm::ink);
    pal.setColor(QPalette::PlaceholderText, Pm::alpha(Pm::muted, 0.7));
    setPalette(pal);
}

void PmField::paintEvent(QPaintEvent* e) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal width = hasFocus() ? options_.focusOutline : options_.outline;
        if (width > 0) p.setPen(QPen(hasFocus() ? options_.focusColour : Pm::line, width));
        else p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        // A stroke is centred on its path, so insetting by half the pen width keeps the whole
        // outline inside the widget; the focused 1.6 px pen gives a 0.8 px inset.
        const qreal inset = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), options_.radius, options_.radius);
    }
    QLineEdit::paintEvent(e);
}

void PmField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // The outline depends on focus, so it must be repainted on each change; this applies to
    // focus-out as well.
    update();
}

void PmField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    update();
}

PmTextArea::PmTextArea(const PmTextAreaOptions& o, QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(o.hint);
    setAccessibleName(o.label.isEmpty() ? o.hint : o.label);
    if (!o.label.isEmpty()) setAccessibleDescription(o.hint);
    setFont(o.style.font());
    setTabChangesFocus(true);
    const QColor ink = o.style.color.isValid() ? o.style.color : Pm::ink;
    // The border colour switches to purple through the :focus rule, so this widget needs no focus
    // handlers.
    setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;border:1px solid %2;border-radius:%3px;padding:%4px;color:%5;}"
                                 "QPlainTextEdit:focus{border-color:%6;}")
                      .arg(Pm::white.name(), Pm::line.name())
                      .arg(o.radius)
                      .arg(o.padding)
                      .arg(ink.name(), Pm::purple.name()));
    // Height bounds count the font's lines plus chrome: twice the padding and 8 px more. For
    // example, 20 px line spacing, padding 8 and minLines 3 give 60 + 24 = 84 px.
    const int line = QFontMetrics(font()).lineSpacing();
    const int chrome = 2 * o.padding + 8;
    if (o.minLines > 0) setMinimumHeight(line * o.minLines + chrome);
    if (o.maxLines > 0) setMaximumHeight(line * o.maxLines + chrome);
}
