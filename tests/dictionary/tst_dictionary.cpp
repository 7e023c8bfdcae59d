// The picture dictionary: articles and the word with its article, the search (plain,
// accent-blind, closest first),
// themes, the open word and its voice, pictures with the token only on the server's own
// origin and the emoji when a picture fails, and the stand-in's themes and pictures.

#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/dictionary/dictionary.h"
#include "app/screens/frame/nav.h"
#include "app/speech/voice.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/runs_text.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <set>

#include <memory>

using namespace kit;

using screentest::find;

namespace {

// Builds one dictionary word in the shape the screen reads. The meaning repeats the English, the
// emoji is fixed, and the article and gender default to "le" and "m", so word("x", "chat", "cat")
// is a masculine "le chat".
Json word(const std::string& id, const std::string& fr, const std::string& en, const std::string& article = "le", const std::string& gender = "m") {
    return Json{{"id", id}, {"fr", fr}, {"en", en}, {"meaning", en}, {"article", article}, {"gender", gender}, {"emoji", "🐈"}};
}

// Two small themes for the pure search tests. Word "1" (chat) sits in both, so a match on it comes
// back once per theme, and "pain" has an empty article.
std::vector<Json> themes() {
    Json a = Json{{"id", "one"}, {"name", "One"}, {"words", Json::array({word("1", "chat", "cat"), word("2", "Élan", "moose"), word("3", "eau", "water", "l'", "f")})}};
    Json b = Json{{"id", "two"}, {"name", "Two"}, {"words", Json::array({word("4", "pain", "bread", ""), word("1", "chat", "cat")})}};
    return {a, b};
}

}  // namespace

class TestDictionary : public QObject {
    Q_OBJECT
    TestServer server_;
    // The fake voice that startGuest hands back for each test; searchOpenAndSay reads what it
    // spoke.
    FakeSpeech* speech_ = nullptr;
    // Owns the stack holding the screen under test; cleanup resets it, so each test starts without
    // a screen.
    std::unique_ptr<Navigator> nav_;

    // Pushes the dictionary onto a fresh stack and waits up to ten seconds for its body. The
    // wait's result is discarded, so a body that never appears shows up later as a failed find.
    QWidget* openScreen() {
        nav_ = screentest::stack();
        pmDetach(Nav::dictionary(nav_->first()));
        QWidget* s = nav_->top();
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("dictionary.body")) != nullptr; }, 10000);
        return s;
    }
    QLineEdit* searchField(QWidget* s) { return find<QLineEdit>(s, QStringLiteral("dictionary.search")); }
    // Walks the grid's direct children in layout order and skips each tile's ".shadow" sibling. It
    // returns the tiles' accessible names, which are the word with its article, such as "le chat".
    QStringList tiles(QWidget* s) {
        QStringList out;
        for (auto* t : find(s, QStringLiteral("dictionary.grid"))->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (t->objectName().startsWith(QLatin1String("dictionary.tile.")) && !t->objectName().endsWith(QLatin1String(".shadow"))) out << t->accessibleName();
        return out;
    }

private slots:
    // One server serves the whole class; init gives each test a new guest on it.
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        speech_ = screentest::startGuest(server_);
        // Clearing the image cache keeps pictures fetched in an earlier test from satisfying this
        // one, so picture requests must reach the server again.
        PmImage::clearCache();
    }
    void cleanup() {
        nav_.reset();
        // A zero wait runs the queued events and deferred deletions left by the torn-down screen
        // before the next test starts.
        QTest::qWait(0);
    }

    // full joins the article and the word, with no space after an elided "l'" and no article when
    // it is empty; art gives the article alone with its trailing space.
    void articles() {
        QCOMPARE(DictionaryScreen::full(word("a", "eau", "water", "l'", "f")), QStringLiteral("l'eau"));
        QCOMPARE(DictionaryScreen::full(word("b", "chat", "cat")), QStringLiteral("le chat"));
        QCOMPARE(DictionaryScreen::full(word("c", "pain", "bread", "")), QStringLiteral("pain"));
        QCOMPARE(DictionaryScreen::art(word("d", "x", "x", "la", "f")), QStringLiteral("la "));
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // The query is trimmed and case-folded. "chat" is in both themes, so id 1 comes twice, in
        // theme order.
        QTest::newRow("capitals and blanks") << "  CHAT " << QStringList{"1", "1"};
        // A query of blanks only finds nothing rather than every word.
        QTest::newRow("blanks only") << "   " << QStringList{};
        // The English side is searched too: "wat" is found inside "water".
        QTest::newRow("english") << "wat" << QStringList{"3"};
        QTest::newRow("accents ignored") << "elan" << QStringList{"2"};
        QTest::newRow("accented") << "élan" << QStringList{"2"};
        QTest::newRow("capital accent") << "ÉLAN" << QStringList{"2"};
        // The dot matches only itself, so "c.t" does not find "chat".
        QTest::newRow("pattern characters are plain") << "c.t" << QStringList{};
        // No word equals or folds to "a", so every match ranks the same and keeps theme-then-word
        // order: 1, 2, 3 from "one", then 4 and 1 again from "two".
        QTest::newRow("a in every theme") << "a" << QStringList{"1", "2", "3", "4", "1"};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const Json& w : DictionaryScreen::search(themes(), query)) got << str(field(w, "id"));
        QCOMPARE(got, ids);
    }

    // Accents, case and the article aside; the closest matches first.
    void accentBlindSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("cafe finds le café") << "cafe" << QStringList{"cafe"};
        QTest::newRow("with its article") << "le cafe" << QStringList{"cafe"};
        QTest::newRow("ecole finds l'école") << "ecole" << QStringList{"ecole"};
        // The typographic apostrophe folds to the plain one, so "l’ecole" matches the word read
        // with its article, "l'école".
        QTest::newRow("typed apostrophe") << "l’ecole" << QStringList{"ecole"};
        // Folding expands the ligature, so "coeur" finds "cœur".
        QTest::newRow("oe for œ") << "coeur" << QStringList{"coeur"};
        // "pate" equals "pate" exactly, equals "pâte" once folded, and only lies within "pâtes".
        // They come back in that order, although the theme lists pâtes first and pate last.
        QTest::newRow("exact before folded before within") << "pate" << QStringList{"pate", "pâte", "pâtes"};
        // An accented query swaps the first two: "pâte" is now the exact match and "pate" only the
        // folded one.
        QTest::newRow("accented query, exact first") << "pâte" << QStringList{"pâte", "pate", "pâtes"};
    }
    void accentBlindSearch() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        Json words = Json::array({word("pâtes", "pâtes", "pasta", "les", "f"), word("cafe", "café", "coffee"), word("ecole", "école", "school", "l'", "f"),
                                  word("coeur", "cœur", "heart"), word("pâte", "pâte", "dough", "la", "f"), word("pate", "pate", "paste", "la", "f")});
        // One theme without a name is enough, since search reads only the words.
        const std::vector<Json> t{Json{{"id", "t"}, {"words", words}}};
        QStringList got;
        for (const Json& w : DictionaryScreen::search(t, query)) got << str(field(w, "id"));
        QCOMPARE(got, ids);
    }

    void fold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        // fold lowercases, strips accents, expands œ and æ and straightens the apostrophe, keeping
        // spaces and punctuation.
        QTest::newRow("accents and case") << "Ça Côûte Été"
                                          << "ca coute ete";
        QTest::newRow("ligatures") << "Œuvre, cæcum"
                                   << "oeuvre, caecum";
        QTest::newRow("curly apostrophe") << "l’île"
                                          << "l'ile";
        QTest::newRow("plain") << "chat"
                               << "chat";
    }
    void fold() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(DictionaryScreen::fold(text), folded);
    }

    // All seventy words contain "mot" and none equals it, so the ranks tie and list order holds.
    // The result stops at sixty, and the last one is id 59.
    void searchCapsAtSixty() {
        Json words = Json::array();
        for (int i = 0; i < 70; ++i) words.push_back(word(std::to_string(i), "mot" + std::to_string(i), "word"));
        const std::vector<Json> t{Json{{"id", "t"}, {"words", words}}};
        const auto found = DictionaryScreen::search(t, QStringLiteral("mot"));
        QCOMPARE(found.size(), size_t(60));
        QCOMPARE(str(field(found.back(), "id")), QStringLiteral("59"));
    }

    void standInDictionary() {
        const QString token = server_.accountToken(Json::object());
        const Json d = server_.call(QStringLiteral("GET"), QStringLiteral("/api/dictionary"), nullptr, token).json;
        QVERIFY(d["themes"].size() >= 8);
        size_t total = 0;
        for (const Json& t : d["themes"]) {
            QVERIFY(t["words"].size() >= 10);
            total += t["words"].size();
            for (const Json& w : t["words"]) {
                for (const char* key : {"fr", "en", "meaning", "article", "gender", "emoji", "example", "example_en"})
                    QVERIFY2(!w.value(key, std::string()).empty(), (w["id"].get<std::string>() + key).c_str());
                const std::string image = w["image"].get<std::string>();
                // A word may have no picture; only a non-empty path is fetched.
                if (image.empty()) continue;
                const auto picture = server_.call(QStringLiteral("GET"), qs(image));
                QCOMPARE(picture.status, 200);
                QVERIFY(!QImage::fromData(picture.body, "PNG").isNull());
            }
        }
        QCOMPARE(d["total"], Json(total));
        // The words of the learners' own jobs, in the form a man and a woman each use, the
        // article agreeing with the gender.
        std::map<std::string, std::set<std::string>> jobs;
        for (const Json& t : d["themes"])
            for (const Json& w : t["words"]) {
                // "le" and "un" must be masculine and "la" and "une" feminine; other articles such
                // as "l'" carry no gender and are not checked.
                const std::string article = w["article"].get<std::string>(), gender = w["gender"].get<std::string>();
                if (article == "le" || article == "un") QCOMPARE(gender, std::string("m"));
                if (article == "la" || article == "une") QCOMPARE(gender, std::string("f"));
                // Maps each English meaning to the genders seen for it, so a job given in both
                // forms collects {"m", "f"}.
                jobs[w["en"].get<std::string>()].insert(gender);
            }
        // Each of these twelve jobs must appear once as a masculine word and once as a feminine
        // one.
        for (const char* job : {"nurse", "doctor", "caregiver", "driver", "cook", "cleaner", "engineer", "accountant", "teacher", "pharmacist", "cashier", "student"})
            QVERIFY2((jobs[job] == std::set<std::string>{"m", "f"}), job);
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/img/dict/food-1.png")).status, 404);
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/img/dict/..%2Fx.png")).status, 404);
    }

    // Searching for "chat", opening it: the field loses the focus, the word is said with its article.
    void searchOpenAndSay() {
        auto* s = openScreen();
        QVERIFY(find(s, QStringLiteral("dictionary.themes")));
        QCOMPARE(find<GmChip>(s, QStringLiteral("dictionary.count"))->text(), QStringLiteral("114 words"));
        searchField(s)->setFocus();
        QTest::keyClicks(searchField(s), QStringLiteral("chat"));
        QTRY_VERIFY(!find(s, QStringLiteral("dictionary.themes"))->isVisible());
        QTRY_COMPARE(tiles(s), QStringList{QStringLiteral("le chat")});
        // The log is cleared so that the /api/say request read below is the one made by opening
        // the tile.
        server_.clearLog();
        static_cast<Pressable*>(find(s, QStringLiteral("dictionary.tile.animals-1")))->tap();
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.detail")));
        QVERIFY(!searchField(s)->hasFocus());
        QCOMPARE(searchField(s)->text(), QStringLiteral("chat"));
        // The word is spoken with its article, and the say request also carries clear set to true.
        QTRY_COMPARE(speech_->spoken, QStringList{QStringLiteral("le chat")});
        QCOMPARE(qs(server_.requests(QStringLiteral("/api/say"))[0]["body"].dump()), QStringLiteral(R"({"text":"le chat","clear":true})"));
        // The meaning line joins the English and the gender word with a middle dot.
        QCOMPARE(find<PmText>(s, QStringLiteral("dictionary.detailMeaning"))->text(), QStringLiteral("cat · masculine"));
        // The "open" property marks the tile whose word is shown in the card.
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.tile.animals-1"))->property("open").toBool());
        // Clearing the search brings back the theme row; another theme closes the word.
        searchField(s)->clear();
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.themes"))->isVisible());
        // Clearing the search keeps the open card; only choosing another theme closes it.
        QVERIFY(find(s, QStringLiteral("dictionary.detail")));
        static_cast<Pressable*>(find(s, QStringLiteral("dictionary.theme.food")))->tap();
        QTRY_VERIFY(!find(s, QStringLiteral("dictionary.detail")));
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.tile.food-5")));
        static_cast<Pressable*>(find(s, QStringLiteral("dictionary.tile.food-5")))->tap();
        QTRY_COMPARE(find<PmText>(s, QStringLiteral("dictionary.detailTitle"))->text(), QStringLiteral("l'eau"));
        QCOMPARE(find<PmText>(s, QStringLiteral("dictionary.detailMeaning"))->text(), QStringLiteral("water · feminine"));
        // The tile draws its word as runs, with the article alone as the first run so it can take
        // its own colour. The colour is compared with food-1's article run.
        const auto runs = find<RunsText>(find(s, QStringLiteral("dictionary.tile.food-5")), QStringLiteral("dictionary.word"))->runs();
        QCOMPARE(runs[0].text, QStringLiteral("l'"));
        QCOMPARE(runs[0].color, QColor::fromRgba(0xFFD6336C));
        QCOMPARE(find<RunsText>(find(s, QStringLiteral("dictionary.tile.food-1")), QStringLiteral("dictionary.word"))->runs()[0].color, QColor::fromRgba(0xFF2F6FED));
        searchField(s)->setText(QStringLiteral("zzzz"));
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.none")));
    }

    // The footer's two colour words are heavy; a tile's word takes two lines at most, ending
    // in an ellipsis, and its meaning stays in the tile.
    void footerAndLongWords() {
        Json words = Json::array({word("long", "machine à laver la vaisselle du grand restaurant de la gare", "dishwasher", "la", "f"), word("short", "chat", "cat")});
        Json reply = Json{{"total", 2}, {"themes", Json::array({Json{{"id", "c"}, {"name", "C"}, {"words", words}}})}};
        server_.fault(QStringLiteral("/api/dictionary"), Json{{"status", 200}, {"body", reply.dump()}, {"method", "GET"}});
        auto* s = openScreen();
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.tile.long")));
        auto* foot = find<RunsText>(s, QStringLiteral("dictionary.footer"));
        QVERIFY(foot);
        // Only the runs "Blue" and "pink" are weight 800; every other run must be 0.
        for (const auto& r : foot->runs()) QCOMPARE(r.weight, (r.text == QLatin1String("Blue") || r.text == QLatin1String("pink")) ? 800 : 0);
        // Events are processed so the sizes read below come from the finished layout.
        QApplication::processEvents();
        auto* tile = find(s, QStringLiteral("dictionary.tile.long"));
        auto* line = find<RunsText>(tile, QStringLiteral("dictionary.word"));
        // One line of the tile's word font; two lines, rounded up, plus one pixel of slack is the
        // most the word may take.
        const qreal oneLine = Pm::display(17, {.weight = 700}).lineHeight();
        QVERIFY2(line->height() <= std::ceil(2 * oneLine) + 1, qPrintable(QString::number(line->height())));
        QString shown;
        for (const auto& r : line->shownRuns(line->width())) shown += r.text;
        // U+2026 is the horizontal ellipsis that ends the cut text.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        auto* meaning = find<PmText>(tile, QStringLiteral("dictionary.meaning"));
        // The meaning's bottom edge, mapped into the tile, must not pass the tile's bottom.
        QVERIFY(meaning->mapTo(tile, QPoint(0, meaning->height())).y() <= tile->height());
    }

    // Pictures carry the token to the server's own origin and to no other host; a failed one shows the emoji.
    void pictures() {
        // The same server under another host name, so the app sees a foreign origin while the
        // requests still land in this server's log.
        const QString other = server_.origin().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        Json words = Json::array();
        Json own = word("own", "rouge", "red");
        own["image"] = "/img/dict/colours-1.png";
        Json elsewhere = word("far", "bleu", "blue");
        elsewhere["image"] = ss(other) + "/img/dict/colours-2.png";
        Json broken = word("broken", "vert", "green");
        // The server has no file at this path, so this tile's picture fails to load.
        broken["image"] = "/img/dict/nothing.png";
        words.push_back(own);
        words.push_back(elsewhere);
        words.push_back(broken);
        Json reply = Json{{"total", 3}, {"themes", Json::array({Json{{"id", "c"}, {"name", "C"}, {"words", words}}})}};
        server_.fault(QStringLiteral("/api/dictionary"), Json{{"status", 200}, {"body", reply.dump()}, {"method", "GET"}});
        auto* s = openScreen();
        // Waits until each picture has been requested exactly once.
        QTRY_VERIFY(server_.requests(QStringLiteral("/img/dict/colours-1.png")).size() == 1 && server_.requests(QStringLiteral("/img/dict/colours-2.png")).size() == 1);
        // Only the request to the server's own origin carries the authorization header.
        QVERIFY(server_.requests(QStringLiteral("/img/dict/colours-1.png"))[0]["headers"].contains("authorization"));
        QVERIFY(!server_.requests(QStringLiteral("/img/dict/colours-2.png"))[0]["headers"].contains("authorization"));
        auto* tile = find(s, QStringLiteral("dictionary.tile.broken"));
        // The failed picture leaves the tile showing its emoji instead.
        QTRY_VERIFY(find<PmText>(tile, QStringLiteral("dictionary.emoji"))->isVisibleTo(tile));
        QTRY_VERIFY(find<PmImage>(find(s, QStringLiteral("dictionary.tile.own")), QStringLiteral("dictionary.image"))->hasPicture());
    }
};

PM_TEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
