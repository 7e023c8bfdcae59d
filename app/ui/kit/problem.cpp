#include "app/ui/kit/problem.h"

#include "app/ui/kit/button.h"
#include "app/ui/kit/text.h"

#include <QVBoxLayout>

PmProblem::PmProblem(const QString& message, std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("problem"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    // The gaps are the ones added below, not the style's spacing on top of them.
    outer->setSpacing(0);
    outer->addStretch(1);

    auto* leaf = new PmText(QStringLiteral("🍂"), Pm::text(48, {.height = 1.2}), this);
    leaf->setAlignment(Qt::AlignHCenter);
    outer->addWidget(leaf);
    outer->addSpacing(12);

    message_ = new PmText(message, Pm::text(15, {.color = Pm::muted}), this);
    message_->setObjectName(QStringLiteral("problemMessage"));
    message_->setAlignment(Qt::AlignHCenter);
    // A server's message can be any length; "Try again" must stay in view.
    message_->setMaxLines(kMessageLines);
    outer->addWidget(message_);
    outer->addSpacing(16);

    retry_ = new PmButton(QStringLiteral("Try again"), std::move(onRetry), {.ghost = true}, this);
    retry_->setObjectName(QStringLiteral("retry"));
    retry_->setFixedWidth(180);
    outer->addWidget(retry_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QString PmProblem::message() const { return message_->text(); }
