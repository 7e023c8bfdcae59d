#pragma once
// The French grammar checker behind the editor: Debian's Grammalecte, in one Python process
// (grammar_server.py) that the stand-in starts once and keeps, fed over a pipe. Every wait
// on it is bounded: a checker that is missing, ends or is slow gives no answer, and the
// editor keeps to its own rules.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace grammar {

struct Finding {
    qsizetype start = 0;  // in the checked text, UTF-16 units
    qsizetype end = 0;
    QString rule;  // the checker's rule id
    QString type;  // its family: "gn" (noun group), "conj", "ppas", "conf", …
    QString message;
    QStringList suggestions;
};

// Whether the checker's Python and its package are installed (looked up once).
bool present();
// One line for the stand-in's start when the checker is missing; empty when it is there.
QString missingNote();
// Starts the checker in the background now rather than at the first check.
void startEarly();
// The checker's grammar findings on text, each line a paragraph; none when it cannot answer
// in time. Answers are remembered for the texts met last.
std::optional<std::vector<Finding>> check(const QString& text);

}  // namespace grammar
