#pragma once
// The stand-in's glosses of French text in English: the phrases of every area's
// meanings file (content/<area>/meanings.json), looked up as written and then whatever
// their case, and, by rule, number words, clock times and dates as the basics tools say them,
// and the few frames a conversation's corrected turns take ("Je voudrais du pain.").

#include <optional>
#include <string>

class DevServer;

std::optional<std::string> glossOf(const DevServer& s, const std::string& text);

// English words for 0 … 999 999 ("twenty-one", "one thousand two hundred").
std::string englishNumber(long n);
// The value of French number words ("quatre-vingt-dix-sept" → 97), or none.
std::optional<long> frenchNumber(const std::string& words);
