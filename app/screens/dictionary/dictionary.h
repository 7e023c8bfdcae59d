#pragma once
// The picture dictionary: the app's words by theme, each on a tile with its picture, its
// article coloured by gender and its meaning; a search across every theme; a word's
// detail, said with its article.

#include "app/base/json.h"

#include <QString>
#include <QWidget>

#include <vector>

class GameFrame;

class DictionaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

    // "" without an article, "l'" as it is, any other article and one blank.
    static QString art(const Json& word);
    // The word with its article: "l'eau", "le chat", "pain".
    static QString full(const Json& word);
    // The text as the search compares it: lower case, without accents, œ and æ spelt out.
    static QString fold(const QString& text);
    // The words that hold query (trimmed; case and accents aside) in "fr", the word with its
    // article, "en" or "meaning", at most 60: first those with a field that is the query as
    // typed, then the same without accents, then the rest, each in theme order; a plain
    // substring, never a pattern.
    static std::vector<Json> search(const std::vector<Json>& themes, const QString& query);
    static constexpr int kMaxResults = 60;

private:
    GameFrame* frame_;
};
