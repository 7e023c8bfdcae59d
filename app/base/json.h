#pragma once
// JSON as the server sends it, and the lenient readers every screen uses on it.
// A missing or malformed value never fails: it reads as an empty map or list, 0, or "".

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <string_view>
#include <vector>

// Keeps the server's key order, which some screens show.
using Json = nlohmann::ordered_json;

// The member under key, or a null value when v is not a map or has no such key.
const Json& field(const Json& v, std::string_view key);

// A copy of v when it is a map, else an empty map.
Json asMap(const Json& v);
// The maps among the items of v (others skipped), or empty when v is not a list.
std::vector<Json> asMaps(const Json& v);
// A number rounded half away from zero, or the text form parsed as a decimal
// (or "0x" hexadecimal) integer; the fallback for anything else.
qint64 asInt(const Json& v, qint64 fallback = 0);
// Every item of a list in its text form, or empty when v is not a list.
QStringList asStrings(const Json& v);
// The text form of v, or the fallback when v is null.
QString str(const Json& v, const QString& fallback = {});

// The text form: texts as they are, whole numbers without a fraction ("7"), reals in
// their shortest form with a fraction ("2.0", "2.5"), "true", "false", "null", and
// lists and maps written out as "[a, b]" and "{k: v}".
std::string textForm(const Json& v);

// A number read from a value that is a number or a numeric text (" 0.9 "); nullopt otherwise.
std::optional<double> asNumber(const Json& v);

// A number or numeric text as a whole number, cut toward zero (asWhole) or rounded halves
// away from zero (asRounded); the fallback when it is neither or lies outside 64 bits.
qint64 asWhole(const Json& v, qint64 fallback = 0);
qint64 asRounded(const Json& v, qint64 fallback = 0);

// Deepest nesting of lists and maps a reply may have. Copying, walking and writing out a
// value recurse once per level, so a deeper body would overflow the stack.
inline constexpr int kMaxJsonDepth = 256;

// JSON text parsed; nullopt when it is malformed, not UTF-8, or nested deeper than maxDepth.
std::optional<Json> parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }
