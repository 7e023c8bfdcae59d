// The stand-in's editor through its route: correct French left alone (object pronouns
// before an infinitive above all), the contractions made, accents restored from the
// dictionary, the common slips caught and counted, and "Did what was asked" scored on the
// task's own target and subject.

#include "tests/activity/editor_tables.h"
#include "tests/support/devserver.h"
#include "tests/support/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <set>

namespace {

// The French lines of the stand-in's content that are whole sentences: what its lessons,
// stories, town and tutor say, and the keys of its meanings. Not what a learner "said" in
// the notebook's examples, slips and all.
void harvest(const Json& value, const std::string& key, bool meanings, QSet<QString>& out) {
    // A string is kept only when the key directly above it is one of these. Array elements inherit
    // their parent's key, so every string in a list under "say" is kept too.
    static const std::set<std::string> kFrench{"fr",       "say",      "example",  "tu",     "vous", "title_fr", "statement_fr",
                                               "start_fr", "alibi_fr", "intro_fr", "better", "text", "script",   "answer"};
    // When meanings is true, every object key is collected as well, because in the meanings file
    // the keys themselves are the French phrases. The walk then recurses with each child's own
    // key.
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (meanings) out.insert(qs(it.key()));
            harvest(it.value(), it.key(), meanings, out);
        }
    } else if (value.is_array()) {
        // An array passes on the key it was found under, since its elements have none of their
        // own.
        for (const Json& v : value) harvest(v, key, meanings, out);
    } else if (value.is_string() && kFrench.count(key)) {
        out.insert(qs(value.get<std::string>()));
    }
}

// Gathers the French sentences used by contentUnchanged. It walks every .json file under the
// content folder and skips progress files. Each file is parsed with exceptions off, so a file that
// fails to parse yields a value that is not an object, array or string, and harvest adds nothing
// from it.
QStringList contentSentences() {
    // The content folder is found relative to the test fixtures, and the path is made absolute
    // before the walk.
    const QString root = QDir(testpaths::fixture(QStringLiteral("../../devserver/content"))).absolutePath();
    QSet<QString> lines;
    for (QDirIterator it(root, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/progress/"))) continue;  // figures, no French
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        // Only a file whose path ends in meanings.json contributes its keys as well as its values.
        harvest(doc, {}, path.endsWith(QStringLiteral("meanings.json")), lines);
    }
    // A line counts as a sentence when it starts with an uppercase letter, has at least two
    // non-blank runs with whitespace between them, and ends in . ! ? … or ». So "Il a bu un café."
    // is kept, while "Bonjour." (one word) and "le chat dort." (lowercase start) are not.
    static const QRegularExpression sentence(QStringLiteral("^\\p{Lu}.*\\S\\s+\\S.*[.!?…»]$"), QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> kept;
    // Each line is split on newlines so a multi-paragraph letter is judged paragraph by paragraph.
    // The set drops duplicates across files.
    for (const QString& l : lines)
        for (const QString& part : l.split(QLatin1Char('\n')))  // a letter's paragraphs, each apart
            if (sentence.match(part).hasMatch()) kept.insert(part);
    // The sentences are sorted because QSet order is unspecified. Sorting gives the same batches,
    // and the same failure text, on every run.
    QStringList out(kept.begin(), kept.end());
    out.sort();
    return out;
}

}  // namespace

// One server and one account token serve the whole case. Every test posts text to the correct
// route and checks the corrected text, the list of changes, the comment and the scores in the
// reply.
class TestEditorServer : public QObject {
    Q_OBJECT
    TestServer server_;
    // The bearer token for an account made from an empty JSON object, sent with every request.
    QString token_;

    // min_words goes into the body only when it is not null. Leaving it out lets the server use
    // the task's own target, which taskScore relies on for task 1's 60.
    Json correct(const QString& text, const Json& taskId, const Json& minWords = Json()) {
        Json body = Json::object();
        body["task_id"] = taskId;
        body["text"] = ss(text);
        if (!minWords.is_null()) body["min_words"] = minWords;
        const auto a = server_.call(QStringLiteral("POST"), QStringLiteral("/api/games/newsroom/correct"), body, token_);
        // A status other than 200 is only logged. The JSON is still returned, so the assertions
        // that follow fail on its contents.
        if (a.status != 200) qWarning() << a.status << a.body;
        return a.json;
    }
    // Renders each change as "from → to", the same form the data rows use for expected changes.
    static QStringList pairs(const Json& reply) {
        QStringList out;
        for (const Json& c : reply["changes"]) out << qs(c["from"].get<std::string>()) + QStringLiteral(" → ") + qs(c["to"].get<std::string>());
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        token_ = server_.accountToken(Json::object());
    }

    // An empty corrected column means the text must come back exactly as typed with no changes.
    // Otherwise the corrected text must match, and each listed change must appear among those
    // made.
    void sentences_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("corrected");  // empty: left exactly as written
        QTest::addColumn<QStringList>("changes");
        // Object pronouns before an infinitive are no articles.
        QTest::newRow("de les voir") << "Je suis content de les voir."
                                     << "" << QStringList{};
        // Here « le » is an object pronoun before an infinitive, not an article, so « à le » must
        // not become « au ».
        QTest::newRow("à le comprendre") << "Il a du mal à le comprendre."
                                         << "" << QStringList{};
        QTest::newRow("de le perdre") << "Nous avons peur de le perdre."
                                      << "" << QStringList{};
        QTest::newRow("à les inviter") << "Elle pense à les inviter."
                                       << "" << QStringList{};
        // Two pronouns in a row before the infinitive must also be left alone.
        QTest::newRow("à le lui dire") << "Je commence à le lui dire."
                                       << "" << QStringList{};
        QTest::newRow("de le lever") << "Il est temps de le lever."
                                     << "" << QStringList{};
        // Correct French of other kinds.
        QTest::newRow("agreeing participle") << "Elle est partie à huit heures."
                                             << "" << QStringList{};
        QTest::newRow("plural adjective") << "Ils sont contents de leur journée."
                                          << "" << QStringList{};
        QTest::newRow("participle after avoir") << "Elle a mangé du pain avec du beurre."
                                                << "" << QStringList{};
        // « a » is the verb here, and « le droit » is a noun with its article, so nothing is
        // contracted or accented.
        QTest::newRow("noun after avoir") << "Il a le droit de dîner tard."
                                          << "" << QStringList{};
        // The hyphen joins the inverted subject, so « Puis-je » is not a slip of elision.
        QTest::newRow("inverted je") << "Puis-je entrer ?"
                                     << "" << QStringList{};
        // An apostrophe inside a word stays as typed.
        QTest::newRow("apostrophe inside") << "Aujourd'hui, il fait beau à Parlemontier."
                                           << "" << QStringList{};
        // Two ways to accent it: the far commoner one, or nothing when neither is.
        QTest::newRow("près, not prés") << "Le parc est pres de chez moi."
                                        << "Le parc est près de chez moi." << QStringList{"pres → près"};
        // « pecher » could be « pécher » or « pêcher ». Since neither is the clearly commoner
        // word, the text is left as written and no change is reported.
        QTest::newRow("pécher or pêcher") << "Il aime pecher le dimanche."
                                          << "" << QStringList{};
        // Article contractions before a noun.
        QTest::newRow("de le travail") << "Je reste à la maison à cause de le travail."
                                       << "Je reste à la maison à cause du travail." << QStringList{"de le → du"};
        QTest::newRow("à le parc") << "On va à le parc."
                                   << "On va au parc." << QStringList{"à le → au"};
        QTest::newRow("à les enfants") << "Je parle à les enfants."
                                       << "Je parle aux enfants." << QStringList{"à les → aux"};
        QTest::newRow("de les pommes") << "Le prix de les pommes monte."
                                       << "Le prix des pommes monte." << QStringList{"de les → des"};
        // The capital of the first word carries over to the contraction: « De le » becomes « Du »,
        // not « du ».
        QTest::newRow("capital kept") << "De le pain, s'il vous plaît."
                                      << "Du pain, s'il vous plaît." << QStringList{"De le → Du"};
        // Accents restored.
        QTest::newRow("ecran, tres") << "L'ecran est tres grand."
                                     << "L'écran est très grand." << QStringList{"ecran → écran", "tres → très"};
        QTest::newRow("reglement, deja") << "Le reglement est deja connu."
                                         << "Le règlement est déjà connu." << QStringList{"reglement → règlement", "deja → déjà"};
        QTest::newRow("cedilla, hyphen") << "Ca va, peut-etre."
                                         << "Ça va, peut-être." << QStringList{"Ca → Ça", "etre → être"};
        // An unaccented capital gets its accented capital, so « Ecole » becomes « École ».
        QTest::newRow("capital letter") << "Mon Ecole est loin."
                                        << "Mon École est loin." << QStringList{"Ecole → École"};
        // Slips of grammar.
        QTest::newRow("je ai") << "je ai faim."
                               << "J'ai faim." << QStringList{"je ai → j'ai"};
        QTest::newRow("a pleurer") << "Hier, elle a pleurer."
                                   << "Hier, elle a pleuré." << QStringList{"a pleurer → a pleuré"};
        QTest::newRow("n'a pas écouter") << "Elle n'a pas écouter la radio."
                                         << "Elle n'a pas écouté la radio." << QStringList{"a pas écouter → a pas écouté"};
        QTest::newRow("avons manger") << "Nous avons manger ensemble."
                                      << "Nous avons mangé ensemble." << QStringList{"avons manger → avons mangé"};
        QTest::newRow("suis aller") << "Je suis aller au marché."
                                    << "Je suis allé au marché." << QStringList{"suis aller → suis allé"};
        // When agreement comes from the subject, the change reported spans the subject too, here «
        // Elle est venu ».
        QTest::newRow("est venu") << "Elle est venu hier."
                                  << "Elle est venue hier." << QStringList{"Elle est venu → Elle est venue"};
        QTest::newRow("s'est levé") << "Elle s'est levé tôt."
                                    << "Elle s'est levée tôt." << QStringList{"Elle s'est levé → Elle s'est levée"};
        QTest::newRow("sont arrivé") << "Ils sont arrivé en retard."
                                     << "Ils sont arrivés en retard." << QStringList{"Ils sont arrivé → Ils sont arrivés"};
        QTest::newRow("est très content") << "Elle est très content de son travail."
                                          << "Elle est très contente de son travail." << QStringList{"Elle est très content → Elle est très contente"};
        QTest::newRow("elles sont parti") << "Elles sont parti ce matin."
                                          << "Elles sont parties ce matin." << QStringList{"Elles sont parti → Elles sont parties"};
        // Irregular participles: right as written, the infinitive or a regular-made form
        // replaced, and agreement after « être ».
        for (const char* right :
             {"J'ai pris le bus et j'ai mis mon manteau.", "Elle est née à Montréal.", "Nous avons dû partir.", "Elle s'est assise près de la fenêtre.",
              "Il a reçu une lettre.", "J'ai eu peur et j'ai vu un chat.", "Elle a été malade.", "Elles sont venues hier.", "Tu as lu ce livre ?", "Il a bu un café.",
              "Ils sont morts de rire.", "Je n'ai pas pu venir.", "Elle est partie faire les courses.", "Il a beaucoup à faire.", "On a ouvert et offert, écrit et dit."})
            QTest::newRow(right) << QString::fromUtf8(right) << "" << QStringList{};
        // One row of the three slip tables below: the text, the expected corrected text, and the
        // single change expected, written as "from → to".
        struct Irregular {
            const char* text;
            const char* corrected;
            const char* change;
        };
        // An infinitive after « avoir » or « être », or a participle wrongly made regular (prendu,
        // metté, ouvri, mouru), is replaced by the irregular participle. After « être » the
        // participle also agrees with the subject, as in « Elles sont aller » → « allées ».
        const Irregular irregular[] = {
            {"J'ai prendre le bus.", "J'ai pris le bus.", "ai prendre → ai pris"},
            {"Il a faire ses devoirs.", "Il a fait ses devoirs.", "a faire → a fait"},
            {"Nous avons mettre la table.", "Nous avons mis la table.", "avons mettre → avons mis"},
            {"Elle a dire bonjour.", "Elle a dit bonjour.", "a dire → a dit"},
            {"Tu as écrire une lettre.", "Tu as écrit une lettre.", "as écrire → as écrit"},
            {"J'ai voir un film.", "J'ai vu un film.", "ai voir → ai vu"},
            {"Il a être malade.", "Il a été malade.", "a être → a été"},
            {"J'ai avoir peur.", "J'ai eu peur.", "ai avoir → ai eu"},
            {"Il a ouvrir la porte.", "Il a ouvert la porte.", "a ouvrir → a ouvert"},
            {"Elle a offrir des fleurs.", "Elle a offert des fleurs.", "a offrir → a offert"},
            {"J'ai recevoir un colis.", "J'ai reçu un colis.", "ai recevoir → ai reçu"},
            {"Il a pouvoir venir.", "Il a pu venir.", "a pouvoir → a pu"},
            {"J'ai vouloir partir.", "J'ai voulu partir.", "ai vouloir → ai voulu"},
            {"Nous avons savoir la réponse.", "Nous avons su la réponse.", "avons savoir → avons su"},
            {"Elle a lire le journal.", "Elle a lu le journal.", "a lire → a lu"},
            {"Il a boire de l'eau.", "Il a bu de l'eau.", "a boire → a bu"},
            {"J'ai croire son histoire.", "J'ai cru son histoire.", "ai croire → ai cru"},
            {"Il a devoir partir.", "Il a dû partir.", "a devoir → a dû"},
            {"Elle a apprendre le français.", "Elle a appris le français.", "a apprendre → a appris"},
            {"Il a reconnaître sa voix.", "Il a reconnu sa voix.", "a reconnaître → a reconnu"},
            {"Elle a découvrir la ville.", "Elle a découvert la ville.", "a découvrir → a découvert"},
            {"J'ai attendre le bus.", "J'ai attendu le bus.", "ai attendre → ai attendu"},
            {"J'ai finir mon travail.", "J'ai fini mon travail.", "ai finir → ai fini"},
            {"Elle est venir hier.", "Elle est venue hier.", "est venir → est venue"},
            {"Elle est naître en mai.", "Elle est née en mai.", "est naître → est née"},
            {"Il est mourir en 1990.", "Il est mort en 1990.", "est mourir → est mort"},
            {"Elles sont aller au parc.", "Elles sont allées au parc.", "sont aller → sont allées"},
            {"Nous sommes venir tôt.", "Nous sommes venus tôt.", "sommes venir → sommes venus"},
            {"Elle s'est asseoir.", "Elle s'est assise.", "est asseoir → est assise"},
            {"J'ai prendu le train.", "J'ai pris le train.", "ai prendu → ai pris"},
            {"Il a metté la table.", "Il a mis la table.", "a metté → a mis"},
            {"Elle a ouvri la fenêtre.", "Elle a ouvert la fenêtre.", "a ouvri → a ouvert"},
            {"Il est mouru hier.", "Il est mort hier.", "est mouru → est mort"},
            {"Elle est né en 1990.", "Elle est née en 1990.", "Elle est né → Elle est née"},
            {"Elle s'est assis.", "Elle s'est assise.", "Elle s'est assis → Elle s'est assise"},
            {"Elles sont mort de peur.", "Elles sont mortes de peur.", "Elles sont mort → Elles sont mortes"},
            {"Ils sont venu ensemble.", "Ils sont venus ensemble.", "Ils sont venu → Ils sont venus"},
        };
        // Each row is named by its own sentence, so a failure report shows which text broke.
        for (const Irregular& c : irregular)
            QTest::newRow(c.text) << QString::fromUtf8(c.text) << QString::fromUtf8(c.corrected) << QStringList{QString::fromUtf8(c.change)};
        // The slips after a noun subject: its number from the determiner, a woman from
        // « Madame », « la », « une » or her name; a participle made regular; « à » without
        // its accent; elision of « que »; the present where the participle belongs.
        const Irregular nouns[] = {
            {"Les rues était calmes.", "Les rues étaient calmes.", "Les rues était → Les rues étaient"},
            {"Hier, les enfants a joué au parc.", "Hier, les enfants ont joué au parc.", "les enfants a → les enfants ont"},
            {"Je pense que les routes serait dangereuses.", "Je pense que les routes seraient dangereuses.", "les routes serait → les routes seraient"},
            {"Les élèves peut partir.", "Les élèves peuvent partir.", "Les élèves peut → Les élèves peuvent"},
            {"Mes voisins arrive demain.", "Mes voisins arrivent demain.", "Mes voisins arrive → Mes voisins arrivent"},
            {"Les enfants l'a vu.", "Les enfants l'ont vu.", "Les enfants l'a → Les enfants l'ont"},
            {"Madame Roux est venu au marché.", "Madame Roux est venue au marché.", "Madame Roux est venu → Madame Roux est venue"},
            {"La voisine est parti tôt.", "La voisine est partie tôt.", "La voisine est parti → La voisine est partie"},
            {"Une amie est venu me voir.", "Une amie est venue me voir.", "Une amie est venu → Une amie est venue"},
            {"Léa est arrivé en retard.", "Léa est arrivée en retard.", "Léa est arrivé → Léa est arrivée"},
            {"Les femmes sont arrivé hier.", "Les femmes sont arrivées hier.", "Les femmes sont arrivé → Les femmes sont arrivées"},
            {"Madame Roux est très content.", "Madame Roux est très contente.", "Madame Roux est très content → Madame Roux est très contente"},
            {"Omar a prendu le bus.", "Omar a pris le bus.", "a prendu → a pris"},
            {"La voisine est mouru hier.", "La voisine est morte hier.", "est mouru → est morte"},
            {"Le bus part a six heures.", "Le bus part à six heures.", "a six → à six"},
            {"Le train arrive a 8 h.", "Le train arrive à 8 h.", "a 8 h → à 8 h"},
            {"A midi, nous mangeons ensemble.", "À midi, nous mangeons ensemble.", "A midi → À midi"},
            {"Nous dînons a minuit.", "Nous dînons à minuit.", "a minuit → à minuit"},
            {"A demain, je pars.", "À demain, je pars.", "A demain → À demain"},
            {"Je reste parce que ils sont fatigués.", "Je reste parce qu'ils sont fatigués.", "que ils → qu'ils"},
            {"Je sais que elle travaille.", "Je sais qu'elle travaille.", "que elle → qu'elle"},
            {"Ce que on dit est vrai.", "Ce qu'on dit est vrai.", "que on → qu'on"},
            {"Il a change de travail.", "Il a changé de travail.", "a change → a changé"},
            {"Nous avons commande une pizza.", "Nous avons commandé une pizza.", "avons commande → avons commandé"},
            {"Elle est rentre tard.", "Elle est rentrée tard.", "est rentre → est rentrée"},
        };
        // The subject's number is read from its determiner, and a woman is recognised from «
        // Madame », « la », « une » or her name. « Omar » gives no gender, so only the participle
        // is mended.
        for (const Irregular& c : nouns) QTest::newRow(c.text) << QString::fromUtf8(c.text) << QString::fromUtf8(c.corrected) << QStringList{QString::fromUtf8(c.change)};
        // What a teacher writes: the accented word a reader expects, « à » before a place, a
        // city, an infinitive or a price, « être » for the verbs of movement, the plural
        // verb after « ils », and an elided article typed with a space.
        const Irregular teacher[] = {
            {"Pendant la recreation, les enfants jouent.", "Pendant la récréation, les enfants jouent.", "recreation → récréation"},
            {"Je mange apres le travail.", "Je mange après le travail.", "apres → après"},
            {"Il y a un problème a l'école.", "Il y a un problème à l'école.", "a l'école → à l'école"},
            {"Je veux apprendre a utiliser l'ordinateur.", "Je veux apprendre à utiliser l'ordinateur.", "a utiliser → à utiliser"},
            {"Nous habitons a Montréal.", "Nous habitons à Montréal.", "a Montréal → à Montréal"},
            {"J'ai acheté un livre a 10 dollars.", "J'ai acheté un livre à 10 dollars.", "a 10 dollars → à 10 dollars"},
            {"Hier, j'ai allé au travail.", "Hier, je suis allé au travail.", "j'ai allé → je suis allé"},
            {"Je n'ai pas resté longtemps.", "Je ne suis pas resté longtemps.", "Je n'ai pas resté → Je ne suis pas resté"},
            {"Elle a venue hier.", "Elle est venue hier.", "Elle a venue → Elle est venue"},
            {"Nous avons arrivé tard.", "Nous sommes arrivés tard.", "Nous avons arrivé → Nous sommes arrivés"},
            {"Ils a un chien.", "Ils ont un chien.", "Ils a → Ils ont"},
            {"Je pense qu'elles est fatiguées.", "Je pense qu'elles sont fatiguées.", "elles est → elles sont"},
            {"Je vais a l hopital demain.", "Je vais à l'hôpital demain.", "l hopital → l'hôpital"},
            {"Il dit que c est fermé.", "Il dit que c'est fermé.", "c est → c'est"},
        };
        // These rows include changes of auxiliary, such as « j'ai allé » → « je suis allé », where
        // the change rewrites the subject's elision too. An elided article typed with a space is
        // joined and accented in the same change.
        for (const Irregular& c : teacher)
            QTest::newRow(c.text) << QString::fromUtf8(c.text) << QString::fromUtf8(c.corrected) << QStringList{QString::fromUtf8(c.change)};
        // « a », « à », « là », « où » and participles used rightly come back as typed.
        for (const char* right : {"Il a un problème à l'école.",
                                  "Elle a vingt ans et elle habite à Laval.",
                                  "Il y a un café là-bas.",
                                  "Où est la gare ?",
                                  "Je suis allée là où tu travailles.",
                                  "Il a mangé à midi.",
                                  "Elle a appris à nager.",
                                  "C'est à Montréal qu'il a vécu.",
                                  "Il a la grippe.",
                                  "J'ai sorti le chien.",
                                  "Elle est restée là.",
                                  "Nous sommes arrivés à l'heure.",
                                  "Le problème a l'air grave.",
                                  "Qui a appelé ?",
                                  "Ça a commencé à huit heures.",
                                  "Tout a changé.",
                                  "Il l'a vue à la gare.",
                                  "Elle a mal à la tête.",
                                  "Le train a deux heures de retard.",
                                  "Ils ont passé une semaine à Québec.",
                                  "Elles sont montées au deuxième étage.",
                                  "Il achète 2 l de lait.",
                                  "Après la récréation, on a repris le cours."})
            QTest::newRow(right) << QString::fromUtf8(right) << "" << QStringList{};
        // Where the editor cannot be sure, it says nothing: « il y a six heures » is a time
        // ago, « les enfants » may be girls, « Camille » a man or a woman, « a vendre » may
        // be « à vendre », « envie » a noun, « calme » an adjective, « sur » a preposition,
        // and after « de » a noun is no subject.
        for (const char* unsure : {"Il y a six heures de route.", "Elle a six heures de cours.", "Omar a six heures de travail.", "Camille est venu.",
                                   "Une maison a vendre.", "Le chat de la voisine est venu.", "Il a envie de partir.", "Il a toujours hâte de partir.", "Il est calme.",
                                   "Il n'a rien contre toi.", "La mairie est sur la place.", "Les outils en ligne aident beaucoup.", "A-t-il fini ?", "Je crois que oui."})
            QTest::newRow(unsure) << QString::fromUtf8(unsure) << "" << QStringList{};
        // A teacher's correct sentences where the editor once saw slips: « a » after a noun
        // subject, a capital letter, « email », « etc. » and an ellipsis within a sentence.
        for (const QString& right : editortables::correctSentences()) QTest::newRow(qPrintable(QStringLiteral("right: ") + right)) << right << "" << QStringList{};
        // The slips it once called clean; where the editor alone could not be sure (« les
        // enfants » may be girls), the grammar checker settles it.
        for (const editortables::Slip& slip : editortables::learnerSlips())
            QTest::newRow(qPrintable(QStringLiteral("slip: ") + slip.text)) << slip.text << slip.corrected << QStringList{slip.change};
    }
    // Each text is sent with task id 1. The checks run from the corrected text, through the
    // changes made, each change's reason, and the comment, down to the grammar score.
    void sentences() {
        QFETCH(QString, text);
        QFETCH(QString, corrected);
        QFETCH(QStringList, changes);
        const Json reply = correct(text, 1);
        // An empty expected value stands for the text itself, unchanged.
        QCOMPARE(qs(reply["corrected"].get<std::string>()), corrected.isEmpty() ? text : corrected);
        const QStringList made = pairs(reply);
        // With no changes expected, none may be made. With changes expected, each must be present,
        // and others are tolerated.
        if (changes.isEmpty()) QCOMPARE(made, QStringList{});
        // On failure, the message lists every change made, joined by " | ".
        for (const QString& c : changes) QVERIFY2(made.contains(c), qPrintable(made.join(QStringLiteral(" | "))));
        for (const Json& c : reply["changes"]) QVERIFY(!c["why"].get<std::string>().empty());
        // A text with slips is never one without, whatever the comment or the grammar score.
        const QString comment = qs(reply["comment"].get<std::string>());
        if (made.isEmpty()) {
            QVERIFY(comment.contains(QStringLiteral("I found no slips")));
            QCOMPARE(reply["scores"]["grammar"], Json(5.0));
        } else {
            QVERIFY(!comment.contains(QStringLiteral("no slips")));
            QVERIFY(reply["scores"]["grammar"].get<double>() < 5.0);
        }
    }

    // A learner's piece with a slip of each kind: every one caught, and the text printed
    // as corrected is right.
    void piece() {
        // Nine slips are planted: « A midi », « rues était », « enfants a », « Roux est venu », «
        // a prendu », « a six », « que ils », « a change » and « routes serait ». The rest of the
        // text is correct.
        const QString text = QStringLiteral(
            "Samedi, je suis allée au marché avec ma voisine. A midi, les rues était pleines de monde. Les enfants a joué "
            "près de la fontaine et Madame Roux est venu avec des croissants. Omar a prendu le bus a six heures parce que "
            "ils habitent loin. Le quartier a change depuis l'an dernier : il y a plus de magasins. Je pense que les routes "
            "serait plus sûres avec moins de voitures. Ensuite, nous avons mangé ensemble et nous avons parlé de nos "
            "familles. C'était une belle journée, et je voudrais y retourner la semaine prochaine avec mes amis du cours.");
        const QString right = QStringLiteral(
            "Samedi, je suis allée au marché avec ma voisine. À midi, les rues étaient pleines de monde. Les enfants ont "
            "joué près de la fontaine et Madame Roux est venue avec des croissants. Omar a pris le bus à six heures parce "
            "qu'ils habitent loin. Le quartier a changé depuis l'an dernier : il y a plus de magasins. Je pense que les "
            "routes seraient plus sûres avec moins de voitures. Ensuite, nous avons mangé ensemble et nous avons parlé de "
            "nos familles. C'était une belle journée, et je voudrais y retourner la semaine prochaine avec mes amis du cours.");
        const Json reply = correct(text, 1);
        QCOMPARE(qs(reply["corrected"].get<std::string>()), right);
        // Exactly nine changes means each slip is mended once, and nothing correct is touched.
        QCOMPARE(reply["changes"].size(), size_t(9));
        QVERIFY(!qs(reply["comment"].get<std::string>()).contains(QStringLiteral("no slips")));
        // With nine slips, the grammar score must fall to 1.0 or lower.
        QVERIFY(reply["scores"]["grammar"].get<double>() <= 1.0);
        // The corrected text has nothing left to correct.
        const Json again = correct(right, 1);
        QCOMPARE(pairs(again), QStringList{});
        QCOMPARE(again["scores"]["grammar"], Json(5.0));
    }

    // A slip the checker finds but cannot mend for sure is no clean text: the words are
    // named, the grammar score drops, and nothing is changed on a guess.
    void slipFoundButNotMended() {
        // The checker flags « ce pomme » but cannot be sure of the mend. The text must come back
        // unchanged with no changes listed, yet the comment must quote the words in « » and the
        // grammar score must drop.
        const QString text = QStringLiteral("Il mange ce pomme.");
        const Json reply = correct(text, 1);
        QCOMPARE(qs(reply["corrected"].get<std::string>()), text);
        QCOMPARE(pairs(reply), QStringList{});
        const QString comment = qs(reply["comment"].get<std::string>());
        QVERIFY2(!comment.contains(QStringLiteral("no slips")) && comment.contains(QStringLiteral("« ce pomme »")), qPrintable(comment));
        QVERIFY(reply["scores"]["grammar"].get<double>() < 5.0);
    }

    // The content's own sentences are correct French: the editor leaves every one as it is.
    // They go a few thousand characters at a time, one sentence a line (each ends with its
    // punctuation, so no rule reaches from one line into the next).
    void contentUnchanged() {
        const QStringList sentences = contentSentences();
        // At least 1200 sentences must be found. On failure, the message shows the count, which
        // points to the content walk rather than the editor.
        QVERIFY2(sentences.size() >= 1200, qPrintable(QString::number(sentences.size())));
        QStringList changed;
        int sent = 0;
        // A batch keeps taking sentences while the running size plus the next sentence stays under
        // 8000, but always takes at least one. Each sentence adds its length plus 1 for its
        // newline. With lengths 5000, 2990 and 100, the sizes go 5001, then 7992, and 7992 + 100
        // is not under 8000, so the 100-length sentence starts the next batch.
        for (qsizetype from = 0; from < sentences.size();) {
            QStringList batch;
            qsizetype size = 0;
            for (; from < sentences.size() && (batch.isEmpty() || size + sentences[from].size() < 8000); ++from) {
                batch << sentences[from];
                size += sentences[from].size() + 1;
            }
            const Json reply = correct(batch.join(QLatin1Char('\n')), 1);
            // Splitting the reply on newlines must give back as many lines as were sent. Each line
            // is then compared with its own sentence.
            const QStringList back = qs(reply["corrected"].get<std::string>()).split(QLatin1Char('\n'));
            QCOMPARE(back.size(), batch.size());
            for (qsizetype i = 0; i < batch.size(); ++i)
                if (back[i] != batch[i]) changed << batch[i] + QStringLiteral(" → ") + back[i];
            if (!reply["changes"].empty()) changed << qs(reply["changes"].dump());
            else QVERIFY(qs(reply["comment"].get<std::string>()).contains(QStringLiteral("I found no slips")));
            sent += int(batch.size());
        }
        // The count sent must equal the total, which shows the batching covered every sentence
        // once.
        QCOMPARE(sent, int(sentences.size()));
        // On failure, the message lists each changed sentence with what it became, one per line.
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    }

    // "Did what was asked" follows the task: its own word target (the newsroom sends none)
    // and its subject, not a fixed length.
    void taskScore() {
        // This text keeps to task 1's subject: the baker's dog, Madame Roux and the neighbourhood.
        // The off-subject text, a summer trip to Italy, has about the same length, so only the
        // subject differs.
        const QString onSubject = QStringLiteral(
            "Bruno, le chien de Madame Roux, est parti derrière un chat. Les voisins l'ont cherché dans le quartier "
            "pendant toute la matinée. Enfin, un enfant l'a trouvé au parc, près de la fontaine. Il dormait sous un "
            "banc. Madame Roux était très contente. Elle a donné un croissant au garçon et une grosse caresse à son "
            "chien. Tout le monde a ri, et la boulangerie a rouvert à midi.");
        const QString offSubject = QStringLiteral(
            "Cet été, je voudrais voyager en Italie avec ma sœur. Nous aimons beaucoup les musées, les plages et la "
            "cuisine italienne. Nous allons prendre le train jusqu'à Rome, puis un bus vers la mer. Là-bas, nous "
            "allons nager, lire des romans et manger des glaces. Le soir, nous allons marcher dans les petites rues. "
            "Je pense que ce voyage sera magnifique pour toute la famille.");
        // Both texts must have at least 60 space-separated words, task 1's target, so length
        // cannot explain a lower score.
        QVERIFY(onSubject.split(QLatin1Char(' ')).size() >= 60);
        QVERIFY(offSubject.split(QLatin1Char(' ')).size() >= 60);
        // Task 1 asks for 60 words about the baker's dog.
        const Json on = correct(onSubject, 1);
        // No min_words was sent, so the 60 in the reply is task 1's own target.
        QCOMPARE(on["min_words"], Json(60));
        QCOMPARE(on["scores"]["task"], Json(5.0));
        QVERIFY(!qs(on["comment"].get<std::string>()).contains(QStringLiteral("subject")));
        const Json off = correct(offSubject, 1);
        QVERIFY(off["scores"]["task"].get<double>() < 4.0);
        QVERIFY(qs(off["comment"].get<std::string>()).contains(QStringLiteral("Keep to the subject")));
        // Half the length on the subject: less than all of it, more than nothing.
        const QString halfText = onSubject.section(QLatin1Char(' '), 0, 29);
        const double halfScore = correct(halfText, 1)["scores"]["task"].get<double>();
        QVERIFY(halfScore < 5.0 && halfScore > 2.0);
        // The exam's target is the one it sends, and its letters have subjects too.
        const Json exam = correct(onSubject, "lettre-parc", Json(120));
        QCOMPARE(exam["min_words"], Json(120));
        QVERIFY(exam["scores"]["task"].get<double>() < on["scores"]["task"].get<double>());
        // A task the editor does not know is scored on length alone.
        QCOMPARE(correct(offSubject, "no-such-task")["scores"]["task"], Json(5.0));
        // Empty text scores 0 on task 1.
        QCOMPARE(correct(QString(), 1)["scores"]["task"], Json(0.0));
    }
};

PM_TEST_MAIN(TestEditorServer)
#include "tst_editor_server.moc"
