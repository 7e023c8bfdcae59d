/*
 * Lenient readers over server JSON: each turns any value into the wanted type or a fallback and
 * never throws. textForm renders any value as text, and str and asStrings go through it. asNumber
 * also accepts numeric text, and asWhole and asRounded take exact integers first, then fall back
 * on asNumber. parseJson bounds nesting through a parser callback.
 */
#include "app/base/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Static, so references that field returns stay valid for the whole program.
const Json& nullJson() {
    static const Json n;
    return n;
}

// ASCII whitespace only, without regard to locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// to_chars writes the shortest form that reads back as the same double. ".0" is added only when
// that form shows neither point nor exponent, so 2.0 gives "2.0" and 2.5 stays "2.5".
std::string realText(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string out(buf, res.ptr);
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";  // "n": inf/nan never come from JSON
    return out;
}

// " 42 " gives 42 and "-0x10" gives -16; "0x" alone is read as decimal, stops at "x", and gives
// nullopt.
std::optional<qint64> parseInteger(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    // Parse the magnitude as unsigned so that the most negative value still fits.
    unsigned long long magnitude = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    constexpr auto maxPos = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPos + 1) return std::nullopt;
        // "-9223372036854775808" has magnitude maxPos + 1, which negating a qint64 cannot produce,
        // so it maps straight to the minimum.
        return magnitude == maxPos + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    }
    if (magnitude > maxPos) return std::nullopt;
    return static_cast<qint64>(magnitude);
}

}  // namespace

// Returns a reference to the member, or to the shared null, without copying.
const Json& field(const Json& v, std::string_view key) {
    if (!v.is_object()) return nullJson();
    auto it = v.find(key);
    return it == v.end() ? nullJson() : *it;
}

Json asMap(const Json& v) { return v.is_object() ? v : Json::object(); }

// Each map is copied into the result.
std::vector<Json> asMaps(const Json& v) {
    std::vector<Json> out;
    if (!v.is_array()) return out;
    for (const auto& item : v)
        if (item.is_object()) out.push_back(item);
    return out;
}

// Unsigned values above the qint64 maximum give the fallback.
qint64 asInt(const Json& v, qint64 fallback) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? fallback : static_cast<qint64>(u);
        }
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 9.2e18 lies just under 2^63, so the cast below stays in range; 2.5 gives 3 and -2.5
        // gives -3.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return fallback;
        return static_cast<qint64>(std::llround(d));  // llround rounds halves away from zero
    }
    if (v.is_null() || v.is_boolean() || v.is_structured()) return fallback;
    // Only text remains here: "12" gives 12, while "12.5" gives the fallback.
    return parseInteger(v.get_ref<const std::string&>()).value_or(fallback);
}

QStringList asStrings(const Json& v) {
    QStringList out;
    if (!v.is_array()) return out;
    // A null item is kept as "null".
    for (const auto& item : v) out << qs(textForm(item));
    return out;
}

QString str(const Json& v, const QString& fallback) {
    if (v.is_null()) return fallback;
    return qs(textForm(v));
}

// Texts inside lists and maps are not quoted and keys are bare, so ["a", 1] gives "[a, 1]". Each
// level of nesting costs one recursion.
std::string textForm(const Json& v) {
    switch (v.type()) {
    case Json::value_t::string:
        return v.get_ref<const std::string&>();
    case Json::value_t::number_integer:
        return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float:
        return realText(v.get<double>());
    case Json::value_t::boolean:
        return v.get<bool>() ? "true" : "false";
    case Json::value_t::array: {
        std::string out = "[";
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ", ";
            first = false;
            out += textForm(item);
        }
        return out + "]";
    }
    case Json::value_t::object: {
        std::string out = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += it.key() + ": " + textForm(it.value());
        }
        return out + "}";
    }
    default:
        return "null";
    }
}

// Integers are converted to double.
std::optional<double> asNumber(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return std::nullopt;
    const std::string s(trimmed(v.get_ref<const std::string&>()));
    if (s.empty()) return std::nullopt;
    double d = 0;
    const char* begin = s.data();
    // from_chars takes no leading "+", so it is skipped here; "inf" and "nan" are refused by the
    // finiteness check.
    if (*begin == '+') ++begin;
    auto res = std::from_chars(begin, s.data() + s.size(), d);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

namespace {
// The whole number d stands for, when it fits in 64 bits.
std::optional<qint64> fitting(double d) {
    // 2^63 is exact as a double; the range is [-2^63, 2^63).
    constexpr double limit = 9223372036854775808.0;
    // 9.3e18 lies beyond 2^63 and gives nullopt.
    if (!std::isfinite(d) || d < -limit || d >= limit) return std::nullopt;
    return static_cast<qint64>(d);
}

// Only exact integer values; floats and texts give nullopt, so the callers fall back on asNumber.
std::optional<qint64> integerOf(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}
}  // namespace

// Exact integers are returned as they are; otherwise "7.9" gives 7 and -7.9 gives -7.
qint64 asWhole(const Json& v, qint64 fallback) {
    if (const auto i = integerOf(v)) return *i;
    const auto n = asNumber(v);
    if (!n) return fallback;
    return fitting(std::trunc(*n)).value_or(fallback);
}

// "2.5" gives 3 and "-2.5" gives -3.
qint64 asRounded(const Json& v, qint64 fallback) {
    if (const auto i = integerOf(v)) return *i;
    const auto n = asNumber(v);
    if (!n) return fallback;
    return fitting(std::round(*n)).value_or(fallback);  // std::round: halves away from zero
}

std::optional<Json> parseJson(std::string_view text, int maxDepth) {
    bool tooDeep = false;
    // The parser itself keeps no stack of its own frames; refusing a container as it opens
    // keeps the value that is built shallow, and then the whole text is refused.
    const Json::parser_callback_t bound = [&tooDeep, maxDepth](int depth, Json::parse_event_t event, Json&) {
        // Once the limit is hit, every later event is refused too.
        if (tooDeep) return false;
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= maxDepth) tooDeep = true;
        return !tooDeep;
    };
    // With exceptions off, malformed or non-UTF-8 text yields a discarded value instead of
    // throwing.
    Json parsed = Json::parse(text.begin(), text.end(), bound, false);
    if (tooDeep || parsed.is_discarded()) return std::nullopt;
    return parsed;
}
