#pragma once
// The keyboard's place across a change of part of a page. Taken before the change, it
// remembers the control focused under scope; after it, settle() keeps the learner there:
// Qt would run the focus of a hidden or deleted control on along the tab chain (out of the
// part, often to the back arrow), and a reparented control loses it altogether.

#include <QPointer>
#include <QWidget>

class PmFocusHandoff {
public:
    explicit PmFocusHandoff(const QWidget* scope);

    // After the change, when the focus was under scope: the same control gets it back if it
    // is still shown, otherwise `to` takes it (when given and shown).
    void settle(QWidget* to = nullptr, Qt::FocusReason reason = Qt::OtherFocusReason) const;

    // The first control under root that takes the focus by Tab (a scroll area, which also
    // takes it, is passed over); null when there is none.
    static QWidget* firstControl(QWidget* root);

private:
    QPointer<QWidget> was_;
    bool held_ = false;  // was_ goes null when the control is deleted
};
