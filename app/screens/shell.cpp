/*
 * Builds the main frame: a greeting above four tab labels. refresh() sets the greeting once at
 * construction and again each time App emits changed, so a new user record updates the page.
 */
#include "app/screens/shell.h"

#include "app/core/json.h"
#include "app/core/kit/text.h"
#include "app/core/state.h"
#include "app/core/theme.h"

#include <QVBoxLayout>

Shell::Shell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    greeting_ = new PmText({}, Pm::display(28), this);
    greeting_->setObjectName(QStringLiteral("shellGreeting"));
    layout->addWidget(greeting_);
    for (const char* tab : {"Today", "Town", "Games", "Progress"}) {
        auto* t = new PmText(QString::fromLatin1(tab), Pm::text(16, {.weight = 700}), this);
        t->setObjectName(QStringLiteral("tab") + QString::fromLatin1(tab));
        layout->addWidget(t);
    }
    layout->addStretch(1);
    connect(&App::I(), &App::changed, this, &Shell::refresh);
    refresh();
}

void Shell::refresh() {
    // Without a user, or with an empty name or the name "Learner", the greeting is "Bonjour !". A
    // user named Marie gets "Bonjour, Marie !".
    const QString name = App::I().user() ? str(field(*App::I().user(), "name")) : QString();
    greeting_->setText(name.isEmpty() || name == QLatin1String("Learner") ? QStringLiteral("Bonjour !")
                                                                           : QStringLiteral("Bonjour, %1 !").arg(name));
}
