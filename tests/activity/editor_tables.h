/*
 * Supplies two fixed tables of French text, rebuilt as fresh Qt containers on every call:
 * sentences that are already correct, and learner sentences each paired with its corrected form
 * and one note. The data sits in static arrays of UTF-8 C strings, and each accessor converts
 * every entry with QString::fromUtf8, so accented letters, «œ», the one-character ellipsis and the
 * arrow in the notes survive intact. Because every call hands back a new copy, a caller may sort
 * or trim its list without changing what the next caller receives.
 */
#pragma once
// Tables the editor's suites share: correct French a teacher writes, which the editor must
// return exactly as typed, and learners' slips with the text a teacher would print.

#include <QString>
#include <QStringList>

#include <vector>

namespace editortables {

// Returns the sentences in table order, one QString per array entry, with nothing skipped or
// merged, so the list's length always equals the array's.
inline QStringList correctSentences() {
    // The groups set lookalikes against the slips: «a» after a noun subject stays unaccented («Mon
    // fils a 20 dollars pour le bus.»), while «Je parle a mon voisin.» among the slips must become
    // «à». Both the three-dot and the one-character ellipsis appear, so either spelling is
    // covered. Some entries equal a slip's corrected text exactly, such as «Voilà mon livre.», so
    // the same sentence serves both as the target of a correction and as text that must come back
    // unchanged.
    static const char* const kRight[] = {
        // A noun subject before « a »: the verb, whatever follows (a price, an hour, a name, an article).
        "Mon fils a 20 dollars pour le bus.",
        "Le vendeur a 48 h pour répondre.",
        "Ma tante a Internet à la maison.",
        "Mon oncle a la maison de ma grand-mère.",
        "La boulangère a deux enfants.",
        "Notre voisin a 80 ans cette année.",
        "Le directeur a rendez-vous à 9 h.",
        "Ma sœur a Marc comme professeur de piano.",
        "Le magasin a une nouvelle caisse.",
        "Cette école a 300 élèves.",
        "Le fils du voisin a 15 dollars dans sa poche.",
        "Chaque élève a un casier.",
        "Mon collègue a la clé du bureau.",
        "Le médecin a 10 minutes de retard.",
        "Votre commande a 2 jours de retard.",
        "Le bus a trois arrêts avant la gare.",
        "Ma fille a Léa comme meilleure amie.",
        "Le musée a des visites gratuites le dimanche.",
        "Mon amie a trois enfants.",
        "Le train a du retard ce matin.",
        // A capital letter within a sentence is a letter, not an elided word.
        "La vitamine C est bonne pour la santé.",
        "J'ai eu un D en maths.",
        "Le plan B est plus simple.",
        "Mon fils a eu un A en français.",
        "Prenez la sortie E à gauche.",
        "Le bâtiment C est fermé le lundi.",
        "La salle D est au deuxième étage.",
        "L'appartement F a deux chambres.",
        "Le groupe A commence à 8 h.",
        // « email » is French as written.
        "Envoie-moi un email ce soir.",
        "J'ai reçu ton email hier.",
        "Mon email est dans le formulaire.",
        "Elle répond à ses emails le matin.",
        // No capital after « etc. » or an ellipsis within a sentence.
        "J'achète des pommes, des poires, etc. et du pain.",
        "Apportez vos papiers, votre carte, etc. avant lundi.",
        "On parle de sport, de cinéma, etc. pendant la pause.",
        "Il y a des chaises, des tables, etc. dans la salle.",
        "Je pense… peut-être demain.",
        "Je voudrais… un café, s'il vous plaît.",
        "Il est parti... sans rien dire.",
        "Attendez... je cherche mes clés.",
        // The slips below, written rightly.
        "Je mange le pain et la confiture.",
        "Elle se lave les mains avant le repas.",
        "Il s'est marié l'été dernier.",
        "Nous sommes allés au parc.",
        "Les élèves se concentrent en classe.",
        "Je vais à l'école à pied.",
        "Je parle à mon voisin tous les jours.",
        "J'achète un kilo de pommes et un litre de lait.",
        "Voilà mon livre.",
        "Cette valise est lourde, mais je la porte.",
        "Un kilo de sucre coûte deux dollars.",
        "Beaucoup de gens parlent français ici.",
        "C'est mon frère qui a la voiture.",
        "Elle a parlé à Léa de son travail.",
        "Je prends le bus à 7 h 30.",
        "Ce soir, elle se repose.",
        "Le chien de ma voisine a peur de l'orage.",
        "Nous nous sommes levés tôt.",
        "Elles se sont promenées au bord de l'eau.",
        "J'ai une question sur la facture.",
        "Ma mère m'a donné un gâteau.",
        "Il se lève à six heures.",
        "Une douzaine d'œufs coûte quatre dollars.",
        // More of a learner's week, written rightly.
        "Mes parents habitent à Gatineau depuis dix ans.",
        "Le samedi, nous faisons les courses au marché Jean-Talon.",
        "J'ai rendez-vous chez le dentiste jeudi à 14 h.",
        "Pourriez-vous m'envoyer le formulaire par courriel ?",
        "Ma fille a peur des chiens depuis l'été dernier.",
        "Il faut que tu viennes avant midi.",
        "Les enfants ont joué dans la neige toute la journée.",
        "Je cherche un appartement de deux chambres près du métro.",
        "Elle s'est inscrite au cours de français en septembre.",
        "Nous avons acheté une douzaine d'œufs et du fromage.",
        "Le propriétaire a réparé le chauffage hier soir.",
        "Si j'avais le temps, je ferais du bénévolat.",
        "Ces pommes sont délicieuses, mais elles coûtent cher.",
        "Mon voisin m'a prêté sa tondeuse.",
        "Je ne sais pas... peut-être la semaine prochaine.",
        "Le médecin m'a dit de me reposer.",
        "On se voit demain devant la bibliothèque ?",
        "Ma sœur a une voiture rouge.",
        "La gardienne a deux ans d'expérience.",
        "Le quartier a beaucoup changé.",
        "Cette maison a un grand jardin.",
        "Le concierge a la clé de la salle.",
        "Chaque locataire a une place de stationnement.",
        "Mon patron a 50 employés.",
        "J'envoie un email à mon professeur chaque semaine.",
        "Le vol AC 870 part à 18 h.",
        "Il a eu un B en chimie.",
        "La classe E a cours le mardi.",
        "Il est allé à l'hôpital avec sa mère.",
    };
    // Built anew on each call, while the array itself is initialised only once.
    QStringList out;
    // fromUtf8 is needed because the literals are UTF-8 bytes; a Latin-1 reading would turn «é»
    // into two characters.
    for (const char* s : kRight) out << QString::fromUtf8(s);
    return out;
}

// One learner sentence as typed, the whole sentence as it should read, and a short note naming a
// change.
struct Slip {
    // The learner's sentence exactly as written, with its errors.
    QString text;
    // The full corrected sentence; it can differ from text in more places than the note names: «Je
    // vais a l'ecole.» becomes «Je vais à l'école.» while the note names only «ecole → école».
    QString corrected;
    QString change;  // one of the notes, "from → to"
};

// The slips a learner makes that read as clean before: each corrected, with its reason.
inline std::vector<Slip> learnerSlips() {
    // Each row is {text, corrected, change} in that order; the inner bound of 3 means a row with a
    // fourth string does not compile. Notes can repeat: «c'est → s'est» appears on several rows,
    // so a note does not identify a row on its own. Some notes cover more context than the changed
    // word («Ils se lève → Ils se lèvent»), where the subject is what decides the ending.
    static const char* const kSlips[][3] = {
        {"Je mange la pain.", "Je mange le pain.", "la pain → le pain"},
        {"Je voudrais une pain au chocolat.", "Je voudrais un pain au chocolat.", "une pain → un pain"},
        {"Je voudrais le confiture.", "Je voudrais la confiture.", "le confiture → la confiture"},
        {"Elle ce lave les mains.", "Elle se lave les mains.", "ce lave → se lave"},
        {"Il ce promène le soir.", "Il se promène le soir.", "ce promène → se promène"},
        {"Il c'est marié en juin.", "Il s'est marié en juin.", "c'est → s'est"},
        {"Ma mère c'est levée tôt.", "Ma mère s'est levée tôt.", "c'est → s'est"},
        {"Léa c'est trompée.", "Léa s'est trompée.", "c'est → s'est"},
        {"Nous sommes allé au marché.", "Nous sommes allés au marché.", "allé → allés"},
        {"Nous sommes arrivé en retard.", "Nous sommes arrivés en retard.", "arrivé → arrivés"},
        {"Les élèves se concentre.", "Les élèves se concentrent.", "concentre → concentrent"},
        {"Les enfants se lave les mains.", "Les enfants se lavent les mains.", "lave → lavent"},
        {"Je vais a l'ecole.", "Je vais à l'école.", "ecole → école"},
        {"Il est a l'hopital.", "Il est à l'hôpital.", "hopital → hôpital"},
        {"Je passe a l'epicerie.", "Je passe à l'épicerie.", "epicerie → épicerie"},
        {"Je parle a mon voisin.", "Je parle à mon voisin.", "a mon voisin → à mon voisin"},
        {"J'achète un kilo de pomme.", "J'achète un kilo de pommes.", "kilo de pomme → kilo de pommes"},
        {"Elle achète deux kilos de tomate.", "Elle achète deux kilos de tomates.", "kilos de tomate → kilos de tomates"},
        {"Voila mon livre.", "Voilà mon livre.", "Voila → Voilà"},
        {"Ils se lève à sept heures.", "Ils se lèvent à sept heures.", "Ils se lève → Ils se lèvent"},
        {"Elles la regarde.", "Elles la regardent.", "Elles la regarde → Elles la regardent"},
        {"Mon frère c'est blessé au travail.", "Mon frère s'est blessé au travail.", "c'est → s'est"},
        {"Elle ce maquille le matin.", "Elle se maquille le matin.", "ce maquille → se maquille"},
        {"Je voudrais une kilo de carottes.", "Je voudrais un kilo de carottes.", "une kilo → un kilo"},
        {"J'ai acheté beaucoup de tomate.", "J'ai acheté beaucoup de tomates.", "beaucoup de tomate → beaucoup de tomates"},
        {"La soleil brille.", "Le soleil brille.", "La soleil → Le soleil"},
        {"Je parle a Marie chaque jour.", "Je parle à Marie chaque jour.", "a Marie → à Marie"},
        {"Voila le bus.", "Voilà le bus.", "Voila → Voilà"},
        {"Les gens de la ville est contents.", "Les gens de la ville sont contents.", "est contents → sont contents"},
        {"Les enfants sont arrivé hier.", "Les enfants sont arrivés hier.", "arrivé → arrivés"},
        {"Le professeur est arrivée.", "Le professeur est arrivé.", "arrivée → arrivé"},
    };
    // Filled in the array's order, so an index into the returned vector matches the row's position
    // in the table.
    std::vector<Slip> out;
    // The fields are filled by position from s[0], s[1] and s[2], so the table's column order must
    // stay the same as Slip's field order (text, corrected, change), or the three values end up in
    // the wrong fields without any compile error.
    for (const auto& s : kSlips) out.push_back({QString::fromUtf8(s[0]), QString::fromUtf8(s[1]), QString::fromUtf8(s[2])});
    return out;
}

}  // namespace editortables
