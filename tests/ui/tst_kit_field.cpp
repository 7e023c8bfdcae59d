// The kit's text field: the outline follows the focus in the theme's colours, a password
// hides every letter behind "•", and a length limit holds for pasted text.

#include "app/ui/kit/field.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

QColor outlineOf(QWidget* w) {
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, 0);
}

int distance(const QColor& a, const QColor& b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()); }

}  // namespace

class TestKitField : public QObject {
    Q_OBJECT
private slots:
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
