#pragma once
// The French spelling dictionary (hunspell-fr) behind the editor: is a word known, its
// readings (part of speech, gender, number), and the spelling that only adds the accents
// a learner left out. Without the dictionary every word counts as known and nothing is
// suggested, so the editor still works, only less.

#include <QString>
#include <QStringList>

namespace spelling {

bool available();
bool known(const QString& word);
// One line per reading, as "st:venir po:v3_i__e_e_ po:ppas po:adj is:mas is:sg".
QStringList readings(const QString& word);
// The spelling the dictionary knows that differs from word by accents alone: the only one
// ("ecran" → "écran"), or of several the one far more common in French ("apres" → "après",
// not "âpres"; "recreation" → "récréation"), or empty when the word is known, or there is
// none, or the choice is not clear ("pecher": "pécher" or "pêcher").
QString withAccents(const QString& word);
// The word without its accents and cedillas, in lower case.
QString folded(const QString& word);

}  // namespace spelling
