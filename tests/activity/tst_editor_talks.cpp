// The editor behind a talk's finish: correct turns come back as they were said, cost nothing
// and reach no notebook; a slip comes back mended with its reason and is kept to practise;
// a turn whose slip the editor found but could not mend is no model to practise.

#include "tests/activity/editor_tables.h"
#include "tests/support/devserver.h"

#include <QTest>

#include <algorithm>

class TestEditorTalks : public QObject {
    Q_OBJECT
    TestServer server_;
    QString token_;

    Json get(const QString& path) { return server_.call(QStringLiteral("GET"), path, nullptr, token_).json; }
    Json post(const QString& path, const Json& body) {
        const auto a = server_.call(QStringLiteral("POST"), path, body, token_);
        if (a.status != 200) qWarning() << path << a.status << a.body;
        return a.json;
    }
    // A debate with these turns typed, then its finish record.
    Json talk(const QStringList& turns) {
        const Json open = post(QStringLiteral("/api/sessions"), Json{{"kind", "debate"}, {"ref", "debate-stationnement"}, {"level", 1}});
        if (!open.contains("id")) return Json();
        const QString id = QString::number(open["id"].get<qint64>());
        for (const QString& t : turns) post(QStringLiteral("/api/sessions/%1/turn").arg(id), Json{{"text", ss(t)}});
        return post(QStringLiteral("/api/sessions/%1/finish").arg(id), Json::object());
    }
    std::vector<Json> notebook() {
        std::vector<Json> out;
        const Json items = get(QStringLiteral("/api/notebook"))["items"];
        for (const Json& item : items) out.push_back(item);
        return out;
    }
    static const Json* turnSaying(const Json& record, const QString& said) {
        for (const Json& t : record["turns"])
            if (qs(t.value("said", std::string())) == said) return &t;
        return nullptr;
    }

    static bool offTheSubject(const Json& turn) { return qs(turn.value("why", std::string())).contains(QStringLiteral("could not follow this")); }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        token_ = server_.accountToken(Json::object());
    }

    // Every sentence of the teacher's table, said in a talk: none comes back corrected, and
    // the notebook gains nothing.
    void correctTurnsStayAsSaid() {
        const QStringList right = editortables::correctSentences();
        QVERIFY(right.size() >= 60);
        const size_t kept = notebook().size();
        for (qsizetype from = 0; from < right.size(); from += 8) {
            const QStringList turns = right.mid(from, 8);
            const Json record = talk(turns);
            QVERIFY(record.is_object() && record.contains("turns"));
            for (const QString& t : turns) {
                // The debate's partner may not follow a sentence off its subject: that costs
                // the turn its points, but corrects nothing.
                const Json* fix = turnSaying(record, t);
                QVERIFY2(!fix || offTheSubject(*fix), qPrintable(t + QStringLiteral(" → ") + (fix ? qs(fix->dump()) : QString())));
            }
        }
        QCOMPARE(notebook().size(), kept);
    }

    // A slip said in a talk comes back mended, with its reason, and the mended sentence is the
    // one the notebook keeps to practise.
    void slipsAreMendedAndKept() {
        QStringList turns;
        const std::vector<editortables::Slip> slips = editortables::learnerSlips();
        for (size_t i = 0; i < 8 && i < slips.size(); ++i) turns << slips[i].text;
        const Json record = talk(turns);
        const std::vector<Json> items = notebook();
        for (size_t i = 0; i < size_t(turns.size()); ++i) {
            const Json* fix = turnSaying(record, slips[i].text);
            QVERIFY2(fix, qPrintable(slips[i].text));
            QCOMPARE(qs((*fix)["better"].get<std::string>()), slips[i].corrected);
            QVERIFY(!(*fix)["why"].get<std::string>().empty());
            const bool noted = std::any_of(items.begin(), items.end(), [&](const Json& item) {
                return item.value("said", std::string()) == ss(slips[i].text) && item.value("better", std::string()) == ss(slips[i].corrected);
            });
            QVERIFY2(noted, qPrintable(slips[i].text));
        }
    }

    // A slip found but not mended: the turn says where to look, its sentence is never offered
    // as the better one, and the notebook keeps no card of it.
    void slipFoundButNotMendedIsNoModel() {
        const QString said = QStringLiteral("Il mange ce pomme.");
        const Json record = talk({said});
        const Json* fix = turnSaying(record, said);
        QVERIFY(fix);
        QVERIFY(qs((*fix)["why"].get<std::string>()).contains(QStringLiteral("« ce pomme »")));
        QVERIFY(qs((*fix)["better"].get<std::string>()) != said);
        for (const Json& item : notebook()) QVERIFY(item.value("said", std::string()) != ss(said));
    }
};

PM_TEST_MAIN(TestEditorTalks)
#include "tst_editor_talks.moc"
