// The stand-in's town: each level of a place has goals of its own, and the pictures it
// draws for the places and the tutors are large enough for a whole page on a screen of
// twice the density; only known names are drawn.

#include "tests/support/devserver.h"

#include <QImage>
#include <QSet>
#include <QTest>

class TestTownServer : public QObject {
    Q_OBJECT
    TestServer server_;
    QString token_;

    // The picture at path, or a null image when it is not a PNG served with 200.
    QImage picture(const QString& path) {
        const auto a = server_.call(QStringLiteral("GET"), path);
        if (a.status != 200) return {};
        QImage img;
        img.loadFromData(a.body, "PNG");
        return img;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        token_ = server_.accountToken(Json::object());
    }

    // The medium and hard levels are other conversations, as their twists promise, not
    // level 1's goals again.
    void levelsHaveTheirOwnGoals() {
        const Json town = server_.call(QStringLiteral("GET"), QStringLiteral("/api/town"), nullptr, token_).json;
        int levels = 0;
        for (const Json& d : town["districts"])
            for (const Json& p : d["places"]) {
                QSet<QString> goals, twists;
                for (const Json& l : p["levels"]) {
                    ++levels;
                    twists.insert(qs(l["twist"].get<std::string>()));
                    QCOMPARE(l["goals"].size(), size_t(4));
                    for (const Json& g : l["goals"]) {
                        const QString en = qs(g["en"].get<std::string>());
                        QVERIFY2(!goals.contains(en), qPrintable(qs(p["id"].dump()) + QStringLiteral(": ") + en));
                        goals.insert(en);
                    }
                }
                QCOMPARE(twists.size(), qsizetype(p["levels"].size()));
            }
        QCOMPARE(levels, 30);
    }

    // A screen keeps one language: the goals come in the learner's language where the rest of
    // the screen's help does (the sheets of every district's places, a call at the first
    // level), else in English alone (a call at the second level, whose hints are English).
    void goalsKeepTheScreensLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("carried");
        QTest::newRow("en") << "en" << QStringList{"en", "hi", "pa"};
        QTest::newRow("hi") << "hi" << QStringList{"en", "hi"};
        QTest::newRow("pa") << "pa" << QStringList{"en", "pa"};
    }
    void goalsKeepTheScreensLanguage() {
        QFETCH(QString, lang);
        QFETCH(QStringList, carried);
        const QString token = server_.accountToken(Json{{"lang", ss(lang)}});
        auto keysOf = [](const Json& goal) {
            QStringList out;
            for (auto it = goal.begin(); it != goal.end(); ++it) out << qs(it.key());
            return out;
        };
        const Json town = server_.call(QStringLiteral("GET"), QStringLiteral("/api/town"), nullptr, token).json;
        QCOMPARE(keysOf(town["districts"][0]["places"][0]["levels"][0]["goals"][0]), carried);
        QCOMPARE(keysOf(town["districts"][1]["places"][0]["levels"][0]["goals"][0]), carried);
        // An English learner's goals come whole, as they always did; another learner's in English alone.
        const QStringList english = lang == QLatin1String("en") ? carried : QStringList{"en"};
        for (const int level : {1, 2}) {
            const Json body = Json{{"kind", "scene"}, {"ref", "cafe"}, {"level", level}};
            const Json session = server_.call(QStringLiteral("POST"), QStringLiteral("/api/sessions"), body, token).json;
            QCOMPARE(session["goals"].size(), size_t(4));
            for (const Json& g : session["goals"]) QCOMPARE(keysOf(g), level == 1 ? carried : english);
        }
    }

    void everyPlaceHasItsPicture() {
        const Json town = server_.call(QStringLiteral("GET"), QStringLiteral("/api/town"), nullptr, token_).json;
        QSet<QString> seen;
        int places = 0;
        for (const Json& d : town["districts"])
            for (const Json& p : d["places"]) {
                ++places;
                QVERIFY2(p["image"].is_string(), p.dump().c_str());
                const QString path = qs(p["image"].get<std::string>());
                const QImage img = picture(path);
                QVERIFY2(!img.isNull(), qPrintable(path));
                // A conversation's scene covers the page: 1000 × 750 at twice the density.
                QVERIFY2(img.width() >= 2000 && img.height() >= 1500, qPrintable(path));
                seen.insert(path);
            }
        QCOMPARE(places, 10);
        QCOMPARE(seen.size(), places);
    }

    void everyTutorHasAPortrait() {
        const Json tutors = server_.call(QStringLiteral("GET"), QStringLiteral("/api/public/tutors")).json;
        QVERIFY(tutors["tutors"].size() >= 5);
        QSet<QByteArray> drawn;
        for (const Json& t : tutors["tutors"]) {
            const QString path = qs(t["image"].get<std::string>());
            const auto a = server_.call(QStringLiteral("GET"), path);
            QCOMPARE(a.status, 200);
            QImage img;
            QVERIFY(img.loadFromData(a.body, "PNG"));
            // The tutor's call shows the portrait across the page, the first run across its card.
            QVERIFY2(img.width() >= 1200 && img.height() >= 1500, qPrintable(path));
            drawn.insert(a.body);
        }
        QCOMPARE(drawn.size(), qsizetype(tutors["tutors"].size()));  // each tutor looks like no other
    }

    void onlyKnownNamesAreDrawn_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown place") << "/img/places/casino.png";
        QTest::newRow("unknown tutor") << "/img/tutors/nobody.png";
        QTest::newRow("not a png") << "/img/places/cafe.jpg";
        QTest::newRow("capitals") << "/img/places/CAFE.png";
        QTest::newRow("parent folder") << "/img/places/..%2Fcafe.png";
    }
    void onlyKnownNamesAreDrawn() {
        QFETCH(QString, path);
        QCOMPARE(server_.call(QStringLiteral("GET"), path).status, 404);
    }
};

PM_TEST_MAIN(TestTownServer)
#include "tst_town_server.moc"
