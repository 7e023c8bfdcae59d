#pragma once
// Glosses of French text in the learner's language: batched over 30 ms, at most 40
// texts per request, cached for the run.

#include <QString>

#include <functional>
#include <optional>

class Meanings {
public:
    using Callback = std::function<void(const QString& gloss)>;
    // Asks for the gloss of text under key; callback gets it, or "" when none came.
    static void ask(const QString& key, const QString& text, Callback callback);
    static std::optional<QString> cached(const QString& key);
    // The learner's language code, "|" and the trimmed text.
    static QString keyFor(const QString& text);
    // The learner's language, which glosses are asked in ("en" until set). Whoever keeps
    // the session sets it at every change of the learner's record.
    static void setLanguage(const QString& code);
    static QString language();

    static constexpr int kWindowMs = 30;
    static constexpr int kBatch = 40;

private:
    static void flush();
};
