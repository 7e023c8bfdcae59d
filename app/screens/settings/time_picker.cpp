#include "app/screens/settings/time_picker.h"

#include "app/base/json.h"
#include "app/ui/kit/sheet_choice.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace kit;

namespace {

// A time field that takes typing at once: a click or the focus selects the section under the
// cursor (the hours when it arrives), so digits replace that section and run on into the next;
// a section merely holding the cursor would refuse a third digit and change nothing.
class TypedTimeEdit : public QTimeEdit {
public:
    explicit TypedTimeEdit(const QTime& time, QWidget* parent = nullptr) : QTimeEdit(time, parent) { lineEdit()->installEventFilter(this); }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QTimeEdit::focusInEvent(e);
        if (e->reason() != Qt::MouseFocusReason) selectSectionAtCursor();
    }
    // A click lands on the text field inside: once it has placed the cursor, its section is chosen.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease) {
            QPointer<TypedTimeEdit> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self) self->selectSectionAtCursor();
                },
                Qt::QueuedConnection);
        }
        return QTimeEdit::eventFilter(watched, e);
    }

private:
    void selectSectionAtCursor() {
        Section section = currentSection();
        if (section == NoSection) section = HourSection;
        setSelectedSection(section);
    }
};

}  // namespace

TimePicker::TimePicker(int hour, int minute, QWidget* parent) : SheetPanel(false, parent) {
    setObjectName(QStringLiteral("timePicker"));
    QVBoxLayout* l = column();
    l->setContentsMargins(22, 20, 22, 24);
    l->setSpacing(14);
    l->addWidget(new PmText(QStringLiteral("Study time"), Pm::display(22)));
    edit_ = new TypedTimeEdit(QTime(hour, minute), this);
    edit_->setObjectName(QStringLiteral("timeEdit"));
    edit_->setDisplayFormat(QStringLiteral("HH:mm"));
    edit_->setWrapping(true);
    edit_->setFont(Pm::text(26, {.weight = 700}).font());
    edit_->setAlignment(Qt::AlignCenter);
    edit_->setMinimumHeight(60);
    l->addWidget(edit_);
    l->addLayout(pmSheetChoice(this, QStringLiteral("time"), [this] { choose(); }));
}

void TimePicker::choose() {
    if (auto* nav = Navigator::of(this)) nav->close(this, Json(ss(edit_->time().toString(QStringLiteral("HH:mm")))));
}

void TimePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 28), 28, 28);
    p.fillPath(path, Pm::cream);
}
