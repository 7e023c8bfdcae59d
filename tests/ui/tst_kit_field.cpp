// The kit's text field: the outline follows the focus in the theme's colours, a password
// hides every letter behind "•", and a length limit holds for pasted text.

#include "app/ui/kit/field.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// This grabs the widget and reads the pixel at the middle of its top row, which the test takes as
// the outline's colour.
QColor outlineOf(QWidget* w) {
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, 0);
}

// This is the sum of the absolute red, green and blue differences, with alpha ignored. For
// example, (200, 100, 50) against (190, 110, 50) gives 10 + 10 + 0 = 20.
int distance(const QColor& a, const QColor& b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()); }

}  // namespace

class TestKitField : public QObject {
    Q_OBJECT
private slots:
    // Focus goes to the other field first, so the first sample is this field without focus. The
    // checks are relative: with focus the outline is nearer the theme's purple than at rest, and
    // at rest it is nearer the line colour than purple.
    void outlineFollowsTheFocus() {
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* field = new PmField({.hint = QStringLiteral("Name")});
        auto* other = new PmField({.hint = QStringLiteral("Other")});
        l->addWidget(field);
        l->addWidget(other);
        page.resize(300, 140);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        const QColor rest = outlineOf(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QColor focused = outlineOf(field);
        QVERIFY2(distance(focused, Pm::purple) < distance(rest, Pm::purple), qPrintable(focused.name() + " / " + rest.name()));
        QVERIFY2(distance(rest, Pm::line) < distance(rest, Pm::purple), qPrintable(rest.name()));
        QCOMPARE(field->accessibleName(), QStringLiteral("Name"));
    }

    // A reader hears what the field is for, before and after typing: the label when it has
    // one, the hint only for a field with nothing else to name it.
    void namedByItsLabel_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("labelled") << QStringLiteral("Your job") << QStringLiteral("Your job");
        QTest::newRow("hint only") << QString() << QStringLiteral("Nurse, driver, engineer…");
    }
    // A field and a text area get the same options. Both must report the same name before and
    // after "nurse" is typed, and the name must never contain the typed text.
    void namedByItsLabel() {
        QFETCH(QString, label);
        QFETCH(QString, name);
        const QString hint = QStringLiteral("Nurse, driver, engineer…");
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* field = new PmField({.hint = hint, .label = label});
        auto* area = new PmTextArea({.hint = hint, .label = label});
        l->addWidget(field);
        l->addWidget(area);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The cast to QWidget* gives the braced list one element type for both widgets.
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(area)}) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), name);
            w->setFocus();
            QTest::keyClicks(w, QStringLiteral("nurse"));
            QCOMPARE(face->text(QAccessible::Name), name);
            QVERIFY(!face->text(QAccessible::Name).contains(QStringLiteral("nurse")));
        }
        QCOMPARE(field->text(), QStringLiteral("nurse"));
    }

    // The 6-letter limit cuts the 12-letter text to its first six letters. The style sheet must
    // hold the bullet's code point written in decimal, the form in which a Qt style sheet names
    // the password character. The shown text is then six bullets.
    void passwordAndLimit() {
        PmField field({.hint = QStringLiteral("Password"), .maxLength = 6, .obscure = true});
        field.setText(QStringLiteral("bonjour-demo"));
        QCOMPARE(field.text(), QStringLiteral("bonjou"));
        QCOMPARE(field.echoMode(), QLineEdit::Password);
        QVERIFY(field.styleSheet().contains(QString::number(int(QChar(u'•').unicode()))));
        QCOMPARE(field.displayText(), QString(6, QChar(u'•')));
    }
};

PM_TEST_MAIN(TestKitField)
#include "tst_kit_field.moc"
