/*
 * Bodies for the meaning lookups and their widgets in which nothing is fetched or shown. ask does
 * nothing with its request, cached never finds an entry, keyFor returns the text itself, and the
 * widgets' setters and load leave them as they are. Meaning builds one PmText label sized from its
 * options' font size, and LiveWords keeps the target and heard strings it is given.
 */
#include "app/core/meaning.h"

#include "app/core/kit/text.h"

#include <QVBoxLayout>

void Meanings::ask(const QString&, const QString&, Callback) {}
std::optional<QString> Meanings::cached(const QString&) { return std::nullopt; }
QString Meanings::keyFor(const QString& text) { return text; }
void Meanings::flush() {}

Meaning::Meaning(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), label_(new PmText({}, Pm::text(options_.fontSize), this)) {}
void Meaning::setText(const QString&) {}
void Meaning::setMeaning(const QString&) {}
void Meaning::load() {}
void Meaning::show(const QString&) {}

LiveText::LiveText(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)), layout_(new QVBoxLayout(this)) {}
void LiveText::rebuild(const QString&) {}

LiveWords::LiveWords(const QString& target, const QString& heard, qreal fontSize, Qt::Alignment align, QWidget* parent)
    : RunsText(Pm::display(fontSize), align, parent), target_(target), heard_(heard) {}
void LiveWords::setHeard(const QString&) {}
void LiveWords::setTarget(const QString&) {}
QVector<RunsText::Run> LiveWords::runs(const QString&, const QString&) { return {}; }
// The whole word comes back whatever the index.
QString LiveWords::litPart(const QString& word, int) { return word; }
