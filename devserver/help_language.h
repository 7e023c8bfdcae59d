#pragma once
// The language of a screen's help. Besides English, the stand-in carries Hindi and Punjabi
// for the help on a new learner's first road, in files beside the content they explain
// (<name>.hi.json, <name>.pa.json), keyed by the content's French lines and ids, so that
// a French line changed without its help is noticed. A screen keeps one language: when a
// screen's help is not all there in the learner's language, the whole screen stays English.

#include "devserver/server.h"

#include <optional>
#include <string>

// "hi" or "pa" when the learner chose a language the stand-in carries; "en" otherwise.
std::string helpLanguage(const Account& learner);
// The help of one content file in a language (<name>.<lang>.json); null for English or
// when there is none.
Json helpFile(DevServer& s, const QString& name, const std::string& lang);
// A French line's help from a map keyed by French lines; the line may be a text or its two
// registers {"tu": …, "vous": …}, either of which may be the key.
std::optional<std::string> lineHelp(const Json& lines, const Json& fr);

// A goal ({"en": …, "hi": …, "pa": …} or a text) as the learner's screen shows it, whose
// help is in lang: in that language and English; in English alone for a learner who chose a
// language the screen is not in; whole for a learner of English.
Json goalForLearner(const Json& goal, const Account& learner, const std::string& lang);
// One level of a conversation (a town place's, by its id, or the tutor's with an empty id) in
// the learner's language: its twist, its hints and the English of its lines replaced; the
// level as it is when its help is not all there. lang is set to the language it is in.
Json conversationForLearner(DevServer& s, const Account& learner, const std::string& placeId, const Json& level, std::string& lang);
// A conversation's heading (its "title", and the tutor's "place") in lang, the language its
// level's help came in; as it is in English.
Json conversationMetaIn(DevServer& s, const std::string& placeId, const Json& meta, const std::string& lang);
// A lesson of the course, and the list's short lines of one, in the learner's language.
Json lessonForLearner(DevServer& s, const Account& learner, const Json& lesson);
// A basics topic (whole, or its list row) in the learner's language.
Json topicForLearner(DevServer& s, const Account& learner, const Json& topic);
// A theme of the dictionary in the learner's language.
Json themeForLearner(DevServer& s, const Account& learner, const Json& theme);
// The meaning of a French text in lang from every help file that glosses French (lessons,
// basics, the dictionary, the town, the tutor); none when none does.
std::optional<std::string> meaningIn(DevServer& s, const std::string& lang, const std::string& fr);
