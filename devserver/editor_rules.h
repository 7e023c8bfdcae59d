#pragma once
// The editor's corrections of a learner's French: a table of frequent slips, the
// contractions of « à » and « de » with the article, accents restored from the spelling
// dictionary, the past participle after the auxiliary and its agreement after « être »,
// and capitals at the start of sentences; with the grammar checker (grammar.h) where it
// runs. Correct French is left as it is.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

struct Correction {
    QString text;                                                      // the corrected text
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();  // {"from", "to", "why"}, each kind once
    // The words where the grammar checker still finds a slip it could not mend for sure: such
    // a text is no model to practise.
    QStringList unfixed;
};

Correction correctFrench(const QString& text);
// Only the accents and cedillas left out, restored from the spelling dictionary: « Ca coute »
// → « Ça coûte ». For speech typed in a conversation, where the rest is another matter.
Correction restoreAccents(const QString& text);
