// The cards and the layout as JMRI reads them: the DecoderPro definition against the CVs the window
// works out, a card's roster entry read back exactly and refused where it does not describe a KZR-310,
// the layout's turnout table, and every file checked against JMRI's own schemas.

#include "configuration/cvs.h"
#include "configuration/roster.h"
#include "jmri/jmri.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <map>
#include <set>

using configuration::Carte;
using configuration::Configuration;
using configuration::Itineraire;

// The fuzz target's entry point, declared here by hand with C linkage so that this test program
// can call it as a plain function. corpusDuFuzz feeds it damaged files. The signature must match
// the definition it is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// A card as it is before anyone sets it up: the motors keep their default settings, and their
// number follows the card, 12 on the KZR-300 and 8 on the KZR-300-8. The cast is needed because
// the count is a signed int and resize takes a size.
Configuration carte(Carte type, int adresse)
{
    Configuration result;
    result.carte = type;
    result.adresse_base = adresse;
    result.moteurs.resize(static_cast<std::size_t>(configuration::nombreDeMoteurs(type)));
    return result;
}

// A Gare nord KZR-300 from 300: M1 inverted on « Gauche », M2 by lever, turnout numbers that XML must
// escape, a card number in UTF-8.
Configuration exemple()
{
    // Several tests rest on these exact values. Base address 300 is 1 × 256 + 44, so the entry
    // holds CV9 = 1 and CV1 = 44; M9 to M12 on DCC give CV36 = 15; M12 on « Gauche » gives CV40 =
    // 8. Changing a value here breaks the rows of entreeRefusee_data, which look for these numbers
    // in the text.
    Configuration result = carte(Carte::kzr300, 300);
    result.numero_carte = "7 « bis »";
    result.moteurs[0] = {"12", true, true, Itineraire::gauche};
    result.moteurs[1] = {"a<b & \"c\"", false, false, Itineraire::droite};
    // M12 is the last motor, so its bits are the highest ones in use on the card. Its number holds
    // a tab and a line break, which an XML attribute or text keeps exactly only if they are
    // written as character references.
    result.moteurs[11] = {"99\tfin\nligne", true, false, Itineraire::gauche};
    return result;
}

// A layout of two cards whose addresses do not meet: « Gare nord » takes 300 to 311 and « Dépôt »
// 1 to 8. Only the numbering varies from test to test; centrale stays unset, so a test that wants
// a named station sets it afterwards.
reseau::Reseau club(station::Numerotation numerotation)
{
    reseau::Reseau result;
    result.nom = "Club";
    result.numerotation = numerotation;
    result.cartes.push_back({"Gare nord", "sous la gare", exemple(), {}});
    Configuration depot = carte(Carte::kzr300_8, 1);
    // M3 of « Dépôt », at address 3, is the one inverted motor of this card, so that the turnout
    // table shows both values of the inverted flag on each card.
    depot.moteurs[2].inversion = true;
    result.cartes.push_back({"Dépôt", "", depot, {}});
    return result;
}

// A variable of the definition as DecoderPro reads it: its CV and the bit its mask keeps.
struct Variable
{
    // The item is the name DecoderPro knows the variable by, such as "M1 DCC". An empty include
    // means that the variable serves both cards; otherwise it holds the JMRI model it is kept for.
    // langues holds the languages of the first two labels, an empty string standing for a label
    // without xml:lang.
    QString item;
    int cv = 0;
    int bit = -1; // -1: the whole CV
    QString include;
    QStringList langues;
};

// Reads the variables in document order by streaming through the definition. Labels are credited
// to the latest variable read, which works because a label stands inside its variable. The same
// item may come back several times with different include values, so callers must filter by model.
std::vector<Variable> variables(const std::string& definition)
{
    std::vector<Variable> result;
    QXmlStreamReader xml(QByteArray::fromStdString(definition));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("variable")) {
            Variable variable;
            variable.item = xml.attributes().value("item").toString();
            variable.cv = xml.attributes().value("CV").toInt();
            variable.include = xml.attributes().value("include").toString();
            const QString mask = xml.attributes().value("mask").toString();
            // A mask is written from bit 7 on the left to bit 0 on the right, so the place of its
            // V gives the bit: in "XXXXVXXX" the V is at index 4, hence bit 3. A mask with no V or
            // several is not a check box's, and the bit stays at -1.
            if (mask.count('V') == 1)
                variable.bit = 7 - static_cast<int>(mask.indexOf('V'));
            result.push_back(variable);
        } else if (xml.isStartElement() && xml.name() == QLatin1String("label") && !result.empty() &&
                   result.back().langues.size() < 2) {
            // Labels past the second are ignored, so further labels nested in the same variable
            // cannot change the pair that definitionDesDeuxCartes compares.
            result.back().langues << xml.attributes().value("xml:lang").toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("pane")) {
            // The panes come after the variables and have labels of their own, which would
            // otherwise be credited to the last variable. Reading stops here, so the text that
            // follows is not checked for being well formed.
            break;
        }
    }
    // atEnd() is also true after a parsing error, so the loop ends on broken XML too and the error
    // has to be asked for afterwards. qFatal aborts the whole program, as a test working on half a
    // list would mean nothing.
    if (xml.hasError())
        qFatal("the definition is no XML: %s", qPrintable(xml.errorString()));
    return result;
}

// The schemas' folder beside the project, when it is there.
QString schemas()
{
    // The path is a macro set by the build and must be a string literal, as QStringLiteral
    // requires one. The folder may not exist; schemasDeJmri looks for the script in it before it
    // calls invalide.
    return QStringLiteral(KZR_JMRI_SCHEMA);
}

// Runs the schemas' validation of a file; its messages when it fails.
QString invalide(const QString& genre, const QString& chemin)
{
    // Standard error is merged into standard output so that the validator's complaints come back
    // in the order they were written. The genre picks the schema, "decoder", "roster" or "panel",
    // and is passed on to the script as it is.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("sh", {schemas() + "/tools/validate.sh", genre, chemin});
    // A shell that could not be started ends up here as well, since waitForFinished then returns
    // false. The limit of two minutes keeps a stuck validator from blocking the run.
    if (!process.waitForFinished(120000))
        return "validate.sh did not finish";
    const QString sortie = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString() : sortie;
}

// Writes the bytes as they are, without text mode, so that the file holds exactly what the library
// produced. QVERIFY and QCOMPARE here mark the running test as failed but return from this helper
// alone: the calling test goes on to its next line.
void ecrit(const QString& chemin, const std::string& contenu)
{
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    QCOMPARE(fichier.write(contenu.data(), static_cast<qint64>(contenu.size())), qint64(contenu.size()));
}

} // namespace

// The tests share no state: each one builds its own layout and its own temporary folder, so they
// can run alone or in any order. Qt Test runs a slot whose name ends in _data before the test of
// the same name, to fill the rows that QFETCH reads.
class TestJmri : public QObject
{
    Q_OBJECT

private slots:
    void definitionCommeLaFenetre_data();
    void definitionCommeLaFenetre();
    void definitionDesDeuxCartes();
    void allerRetour_data();
    void allerRetour();
    void entreeRefusee_data();
    void entreeRefusee();
    void entreeEcriteParDecoderPro();
    void tableDesAiguilles_data();
    void tableDesAiguilles();
    void tableRefuseeSurUnConflit();
    void connexionsDeJmri_data();
    void connexionsDeJmri();
    void caractereDeControle();
    void entreesDansUnDossier();
    void entreesDansUnDossierBloque();
    void schemasDeJmri();
    void corpusDuFuzz();
};

// One row for each motor of each card, 12 + 8 = 20 in all, so that a failure names the card and
// the motor. The card type travels as an int and is cast back in the test.
void TestJmri::definitionCommeLaFenetre_data()
{
    QTest::addColumn<int>("carte");
    QTest::addColumn<int>("moteur");
    for (const Carte type : {Carte::kzr300, Carte::kzr300_8}) {
        for (int moteur = 1; moteur <= configuration::nombreDeMoteurs(type); ++moteur)
            QTest::addRow("%s M%d", configuration::nomCarte(type).c_str(), moteur) << int(type) << moteur;
    }
}

// Each check box of the definition sets the bit that the window sets for that motor's column, and no
// other: DecoderPro writes the card as the window does.
void TestJmri::definitionCommeLaFenetre()
{
    QFETCH(int, carte);
    QFETCH(int, moteur);
    const auto type = Carte(carte);
    const std::string modele = configuration::modeleJmri(type);
    // The expected bits come from the definition's text and the actual ones from
    // configuration::valeursDesCvs. Neither side is written down here, so the test holds the two
    // sources to each other.
    const std::vector<Variable> definies = variables(jmri::definition());
    const auto bitDe = [&](const QString& item) -> std::pair<int, int> {
        for (const Variable& variable : definies) {
            if (variable.item == item && (variable.include.isEmpty() || variable.include == modele.c_str()))
                return {variable.cv, variable.bit};
        }
        // No CV and no bit: the caller's check on bit >= 0 turns an item missing from the
        // definition into a failure that names the column, and keeps a negative number out of the
        // shifts below.
        return {0, -1};
    };
    // The window's CVs with only that motor's setting changed from a blank card's.
    const auto cvs = [&](auto change) {
        // The leading :: is needed because QFETCH declared a local int named carte, which hides
        // the function of that name.
        Configuration configuration = ::carte(type, 1);
        // A new card's motors obey DCC by default, which would set their DCC bits from the start.
        // Clearing them gives a baseline in which a single motor's change stands out.
        for (configuration::Moteur& m : configuration.moteurs)
            m.dcc = false;
        change(configuration.moteurs[static_cast<std::size_t>(moteur - 1)]);
        // A map, so that two sets of CVs compare by number and value whatever order they were
        // listed in.
        std::map<int, int> valeurs;
        for (const auto& [cv, valeur] : configuration::valeursDesCvs(configuration))
            valeurs[cv] = valeur;
        return valeurs;
    };
    const std::map<int, int> aucun = cvs([](configuration::Moteur&) {});
    // The lambdas have different types, so std::function gives the table a single one. The second
    // and third changes also put the motor on DCC because a motor by lever with an inversion is
    // refused, as a row of entreeRefusee_data shows.
    const std::pair<QString, std::function<void(configuration::Moteur&)>> colonnes[] = {
        {"DCC", [](configuration::Moteur& m) { m.dcc = true; }},
        {"Inversion", [](configuration::Moteur& m) { m.dcc = m.inversion = true; }},
        {"Gauche",
         [](configuration::Moteur& m) {
             m.dcc = true;
             m.itineraire = Itineraire::gauche;
         }},
    };
    // A column's box checked alone (the route and the inversion need the motor on DCC): the window's CVs
    // differ from the blank card's by the definition's bit for that box, and by the DCC box's for the others.
    const auto [cvDcc, bitDcc] = bitDe(QString("M%1 DCC").arg(moteur));
    for (const auto& [colonne, change] : colonnes) {
        const auto [cv, bit] = bitDe(QString("M%1 %2").arg(moteur).arg(colonne));
        QVERIFY2(bit >= 0 && bitDcc >= 0, qPrintable(colonne));
        // For M12 on « Gauche », the blank card gains bit 3 of CV36 for DCC and bit 3 of CV40 for
        // the route, so both read 8 and every other CV must be unchanged. For the DCC column both
        // lines set the same bit, and the OR makes that harmless.
        std::map<int, int> attendu = aucun;
        attendu[cvDcc] |= 1 << bitDcc;
        attendu[cv] |= 1 << bit;
        QCOMPARE(cvs(change), attendu);
    }
}

// Both base cards, the address as one value over CV1 and CV9 within the card's range, only the card's
// CVs, French and English labels, and the programming track alone.
void TestJmri::definitionDesDeuxCartes()
{
    const std::string definition = jmri::definition();
    // A set, since the same CV serves many variables, one bit each.
    std::set<int> cvs;
    for (const Variable& variable : variables(definition)) {
        cvs.insert(variable.cv);
        QCOMPARE(variable.langues, (QStringList{"", "fr"}));
        // Takes the motor's number out of the item: "M9 DCC" gives "M9", then "9", then 9. An item
        // that does not begin with a letter and a number gives 0, as toInt does on failure, and so
        // skips the check for M9 to M12.
        const int numero = variable.item.section(' ', 0, 0).mid(1).toInt();
        // M9 to M12 only on the KZR-300.
        if (numero > 8)
            QCOMPARE(variable.include, QString::fromStdString(configuration::modeleJmri(Carte::kzr300)));
    }
    // CV9 is not expected here although it holds the high part of the address: it appears as the
    // highCV of a splitVal inside the address variable, not as a variable's own CV. The text
    // search below covers it.
    QCOMPARE(cvs, (std::set<int>{1, 35, 36, 37, 38, 39, 40}));
    for (const Carte type : {Carte::kzr300, Carte::kzr300_8}) {
        // This is a search in the raw text, so the line break, the indentation and the order of
        // the attributes count: a change of layout in the definition fails here even if the XML
        // means the same. The mask keeps the two low bits of CV9, which allows addresses up to 3 ×
        // 256 + 255 = 1023.
        const std::string adresse = "include=\"" + configuration::modeleJmri(type) +
                                    "\">\n        <splitVal highCV=\"9\" "
                                    "upperMask=\"XXXXXXVV\" min=\"1\" max=\"" +
                                    std::to_string(configuration::adresseMaximale(type)) + "\"";
        QVERIFY2(definition.find(adresse) != std::string::npos, adresse.c_str());
        QVERIFY(definition.find("<model model=\"" + configuration::modeleJmri(type) + "\"") != std::string::npos);
    }
    QVERIFY(definition.find("<family name=\"KZR-310\" mfg=\"KZR\"") != std::string::npos);
    QVERIFY(definition.find("<programming direct=\"byteOnly\" paged=\"no\" register=\"no\" ops=\"no\"/>") !=
            std::string::npos);
}

void TestJmri::allerRetour_data()
{
    QTest::addColumn<Configuration>("carte");
    QTest::newRow("a KZR-300 with levers, inversions, routes and texts to escape") << exemple();
    QTest::newRow("a new KZR-300-8 at address 1") << carte(Carte::kzr300_8, 1);
    // At base address 1012 the twelve motors run up to 1023, the highest number that CV1 and two
    // bits of CV9 can hold.
    QTest::newRow("a KZR-300 at its highest address") << carte(Carte::kzr300, 1012);
    // With eight motors the base can be 1016, again ending at 1023. Each motor has all its
    // settings on, so every bit of the card's DCC, inversion and route CVs must survive the trip.
    Configuration huit = carte(Carte::kzr300_8, 1016);
    for (configuration::Moteur& moteur : huit.moteurs)
        moteur = {"é", true, true, Itineraire::gauche};
    QTest::newRow("a KZR-300-8 at its highest address, all inverted on « Gauche »") << huit;
    // 256 is 1 × 256 + 0, the case where CV1 is 0 and the address rests on CV9 alone. The loop
    // stops one short of the end, leaving M12 as the only motor on DCC.
    Configuration leviers = carte(Carte::kzr300, 256);
    for (std::size_t i = 0; i + 1 < leviers.moteurs.size(); ++i)
        leviers.moteurs[i].dcc = false;
    QTest::newRow("a KZR-300 from 256 all by lever but M12") << leviers;
}

// Card → roster entry → card is exact, through the reader of every card file.
void TestJmri::allerRetour()
{
    QFETCH(Configuration, carte);
    const std::string entree = configuration::entreeJmri(carte, "Gare nord", "sous la gare");
    // The text is read straight from memory first, and the name "gare.xml" serves only for
    // messages. The second half goes through a real file, where ouvre also hands back the roster
    // name, so a failure in one half tells the reader from the file handling.
    QCOMPARE(configuration::lue(entree, "gare.xml"), carte);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("Gare_nord.xml");
    ecrit(chemin, entree);
    std::optional<std::string> nom;
    QCOMPARE(configuration::ouvre(chemin.toStdString(), &nom), carte);
    QCOMPARE(nom, std::optional<std::string>("Gare nord"));
}

void TestJmri::entreeRefusee_data()
{
    // Each row damages the entry of exemple() in one place, so avant must match the writer's text
    // exactly, down to spaces and attribute order. pourquoi is the beginning of the reason; some
    // rows stop early, before a detail such as a line number.
    QTest::addColumn<QString>("avant"); // replaced in the example's entry, the first time it appears
    QTest::addColumn<QString>("apres");
    QTest::addColumn<QString>("pourquoi");

    QTest::newRow("another decoder family")
        << "family=\"KZR-310\""
        << "family=\"AD4\""
        << "l’attribut « family » de « decoder » vaut « AD4 », attendu « KZR-310 » : ce n’est pas l’entrée d’une "
           "KZR-310";
    QTest::newRow("another model") << "model=\"KZR-310 sur KZR-300\" family"
                                   << "model=\"X\" family"
                                   << "l’attribut « model » de « decoder » vaut « X », attendu « KZR-310 sur "
                                      "KZR-300 » ou « KZR-310 sur KZR-300-8 ou KZR-300-ECO »";
    QTest::newRow("no family") << "family=\"KZR-310\""
                               << ""
                               << "l’attribut « family » de l’élément « decoder » manque";
    QTest::newRow("no roster name") << "<locomotive id=\"Gare nord\""
                                    << "<locomotive"
                                    << "l’attribut « id » de l’élément « locomotive » manque";
    // The element is renamed to one that a roster entry may hold, as entreeEcriteParDecoderPro
    // shows with dateUpdated. It is therefore passed over, and what remains to report is the
    // missing decoder.
    QTest::newRow("no decoder") << "<decoder "
                                << "<dateUpdated "
                                << "l’élément « decoder » de l’entrée JMRI manque : elle ne nomme pas de décodeur";
    // The closing tag of values no longer matches after this change, but the element « x » is met
    // first, so the refusal speaks of it and not of broken XML.
    QTest::newRow("no values") << "<values>"
                               << "<values/><x>"
                               << "l’élément « x » n’a pas sa place dans « locomotive » d’une entrée JMRI";
    QTest::newRow("a CV missing") << "<CVvalue name=\"40\" value=\"8\"/>"
                                  << ""
                                  << "la valeur de CV40 (élément « CVvalue ») manque";
    QTest::newRow("a CV the card has not") << "<CVvalue name=\"40\""
                                           << "<CVvalue name=\"29\" value=\"0\"/><CVvalue name=\"40\""
                                           << "CV29 n’est pas une CV de la KZR-310 sur la KZR-300";
    // The added CV1 has the same value, 44, as the one already there: a repeated CV is refused
    // even when the two agree.
    QTest::newRow("a CV given twice") << "<CVvalue name=\"40\""
                                      << "<CVvalue name=\"1\" value=\"44\"/><CVvalue name=\"40\""
                                      << "CV1 est donnée deux fois";
    QTest::newRow("a value beyond a byte") << "value=\"44\""
                                           << "value=\"256\""
                                           << "la valeur de CV1 (attribut « value ») vaut « 256 », attendu un nombre "
                                              "de 0 à 255";
    // 0x2C is 44, the right value, yet it is refused: values are read as decimal numbers only.
    QTest::newRow("a value in hexadecimal") << "value=\"44\""
                                            << "value=\"0x2C\""
                                            << "la valeur de CV1 (attribut « value ») vaut « 0x2C »";
    QTest::newRow("a CV without its number") << "name=\"1\""
                                             << "name=\"un\""
                                             << "l’attribut « name » d’un élément « CVvalue » vaut « un », attendu le "
                                                "numéro d’une CV";
    // 4 × 256 + 44 = 1068. Each CV is a valid byte taken alone, so this is caught only once the
    // two are put together and compared with the card's highest address.
    QTest::newRow("an address beyond the card")
        << "<CVvalue name=\"9\" value=\"1\"/>"
        << "<CVvalue name=\"9\" value=\"4\"/>"
        << "la KZR-300 ne peut pas tenir ces valeurs : l’adresse de base 1068 (CV9 × 256 + CV1) sort de 1 à 1012";
    // CV37 holds the inversions from M1 on: 1 is M1 alone, and 3 adds M2, which the example has by
    // lever. The two settings contradict each other, so the entry is refused and not corrected.
    QTest::newRow("a motor by lever inverted")
        << "name=\"37\" value=\"1\""
        << "name=\"37\" value=\"3\""
        << "la KZR-300 ne peut pas tenir ces valeurs : M2 est par levier mais a une inversion";
    // 15 is the four bits of M9 to M12; 31 adds a fifth, bit 4, for which the card has no motor.
    QTest::newRow("bits beyond M12")
        << "name=\"36\" value=\"15\""
        << "name=\"36\" value=\"31\""
        << "la KZR-300 ne peut pas tenir ces valeurs : CV36 = 31 a des bits au-delà de M12";
    QTest::newRow("a turnout number of no motor") << "KZRcalcul aiguille M12"
                                                  << "KZRcalcul aiguille M13"
                                                  << "l’attribut « KZRcalcul aiguille M13 » n’est pas celui d’un "
                                                     "moteur de la KZR-300";
    QTest::newRow("a key without its value") << "<value>12</value>"
                                             << ""
                                             << "un élément « keyvaluepair » n’a pas d’élément « value »";
    QTest::newRow("two cards") << "</locomotive>\n"
                               << "</locomotive><locomotive id=\"b\"/>"
                               << "l’entrée JMRI décrit plusieurs cartes (plusieurs éléments « locomotive »)";
    // Only the opening tag changes, so the document is also badly closed. The name of the root is
    // judged first, which is why the message is about the root.
    QTest::newRow("another root") << "<locomotive-config "
                                  << "<layout-config "
                                  << "ce n’est pas une entrée JMRI : l’élément racine est « layout-config », attendu "
                                     "« locomotive-config »";
    QTest::newRow("a DOCTYPE") << "<locomotive-config "
                               << "<!DOCTYPE x [<!ENTITY e \"b\">]><locomotive-config "
                               << "l’entrée JMRI contient une déclaration DOCTYPE";
    QTest::newRow("text between elements") << "<values>"
                                           << "<values>du texte"
                                           << "un texte « du texte » se trouve entre les éléments de l’entrée JMRI";
    // Without this closing tag, the next one that comes does not match the open element, which is
    // an error of the XML itself. The expected text ends before the line number so as not to
    // depend on the entry's length.
    QTest::newRow("cut short") << "</values>"
                               << ""
                               << "ce n’est pas un texte XML valide (erreur ligne";
    QTest::newRow("an indexed CV") << "<CVvalue name=\"1\""
                                   << "<indexedCVvalue/><CVvalue name=\"1\""
                                   << "l’entrée JMRI tient une CV indexée (« indexedCVvalue »)";
}

// What is not a KZR-310's roster entry is refused, naming the file and what is wrong.
void TestJmri::entreeRefusee()
{
    QFETCH(QString, avant);
    QFETCH(QString, apres);
    QFETCH(QString, pourquoi);
    QString texte = QString::fromStdString(configuration::entreeJmri(exemple(), "Gare nord"));
    // Without this check, a row whose text no longer appears in the entry would leave it undamaged
    // and fail with a misleading "taken".
    QVERIFY2(texte.contains(avant), qPrintable(avant));
    // Replacing by position changes the first occurrence alone; replace(avant, apres) would change
    // all of them and could damage the entry in more than one place.
    texte.replace(texte.indexOf(avant), avant.size(), apres);
    try {
        configuration::lue(texte.toStdString(), "gare.xml");
        // QFAIL returns from the test, it does not throw, so the handler below never takes it for
        // a refusal.
        QFAIL("taken");
    } catch (const configuration::Refus& refus) {
        const QString message = QString::fromStdString(refus.what());
        QVERIFY2(message.startsWith("La configuration « gare.xml » n’a pas été ouverte : " + pourquoi),
                 qPrintable(message));
    }
}

// An entry as DecoderPro saves it once opened and saved again: its date, its definition's variables,
// the person's own attributes and the other parts of a roster entry are taken and left aside.
void TestJmri::entreeEcriteParDecoderPro()
{
    QString texte = QString::fromStdString(configuration::entreeJmri(exemple(), "Gare nord"));
    texte.replace("<decoder ", "<dateUpdated>2027-01-01T10:00:00.000+00:00</dateUpdated>\n    <decoder ");
    // The locomotive's address 3 and the decoderDef variable must not reach the card: its address
    // and settings come from the CVvalue elements, and the base address stays 300. These additions
    // go in after the decoder element and inside values, where they differ from the plain entry.
    texte.replace("<values>", "<locoaddress><dcclocoaddress number=\"3\" longaddress=\"no\"/><number>3</number>"
                              "</locoaddress><functionlabels/>\n<values><decoderDef><varValue item=\"M1 DCC\" "
                              "value=\"1\"/></decoderDef>");
    // A key foreign to the program is skipped, while one that begins with « KZRcalcul aiguille »
    // must name a motor of the card, as the row with M13 shows.
    texte.replace("<attributepairs>", "<attributepairs><keyvaluepair><key>Réseau</key><value>Club</value>"
                                      "</keyvaluepair>");
    texte.prepend("\xEF\xBB\xBF");
    QCOMPARE(configuration::lue(texte.toStdString(), "gare.xml"), exemple());
}

void TestJmri::tableDesAiguilles_data()
{
    // The rows differ in the station and the numbering alone; the layout is that of club(). With
    // no station named, the numbering decides the connection. The aiguilles need not list the
    // whole table: they are looked for among its rows.
    QTest::addColumn<QString>("centrale"); // the layout's station, or none
    QTest::addColumn<int>("numerotation");
    QTest::addColumn<QString>("classe");
    QTest::addColumn<QStringList>("aiguilles"); // system name, inverted, user name: one row each

    const QStringList gare{"Aiguille 12 (Gare nord, M1)", "Gare nord, M3", "Gare nord, M4"};
    // The Z21 numbers as Roco's stations do, four more than the address: the number a person types on it.
    QTest::newRow("no station, Roco numbering: a Z21")
        << "" << int(station::Numerotation::roco) << "jmri.jmrix.roco.z21.configurexml.Z21XNetTurnoutManagerXml"
        << QStringList{"ZT304 true Aiguille 12 (Gare nord, M1)",
                       "ZT306 false Gare nord, M3",
                       "ZT315 false Aiguille 99&#9;fin&#10;ligne (Gare nord, M12)",
                       "ZT5 false Dépôt, M1",
                       "ZT7 true Dépôt, M3",
                       "ZT12 false Dépôt, M8"};
    // RCN-213 numbers equal the card's addresses: M1 of « Gare nord » is 300 here, where the Roco
    // numbering above gives 300 + 4 = 304.
    QTest::newRow("no station, RCN-213 numbering: a DCC-EX station")
        << "" << int(station::Numerotation::rcn213) << "jmri.jmrix.dccpp.configurexml.DCCppTurnoutManagerXml"
        << QStringList{"DT300 true Aiguille 12 (Gare nord, M1)",
                       "DT302 false Gare nord, M3",
                       "DT311 false Aiguille 99&#9;fin&#10;ligne (Gare nord, M12)",
                       "DT1 false Dépôt, M1",
                       "DT3 true Dépôt, M3",
                       "DT8 false Dépôt, M8"};
    // The layout's station named: its connection, in the numbering the layout gives it.
    QTest::newRow("an XpressNet station")
        << "xpressnet:/dev/ttyUSB0" << int(station::Numerotation::rcn213)
        << "jmri.jmrix.lenz.configurexml.XNetTurnoutManagerXml"
        << QStringList{"XT300 true Aiguille 12 (Gare nord, M1)", "XT8 false Dépôt, M8"};
    QTest::newRow("a Z21 numbered as RCN-213") << "z21://192.168.0.111" << int(station::Numerotation::rcn213)
                                               << "jmri.jmrix.roco.z21.configurexml.Z21XNetTurnoutManagerXml"
                                               << QStringList{"ZT300 true Aiguille 12 (Gare nord, M1)"};
    QTest::newRow("a DCC-EX station on the network")
        << "dcc-ex://192.168.4.1:2560" << int(station::Numerotation::rcn213)
        << "jmri.jmrix.dccpp.configurexml.DCCppTurnoutManagerXml" << QStringList{"DT302 false Gare nord, M3"};
}

// One turnout per motor obeying DCC, in the station's prefix and numbering, named after its turnout
// number and its card, inverted where the card inverts the motor.
void TestJmri::tableDesAiguilles()
{
    QFETCH(QString, centrale);
    QFETCH(int, numerotation);
    QFETCH(QString, classe);
    QFETCH(QStringList, aiguilles);
    reseau::Reseau reseau = club(station::Numerotation(numerotation));
    reseau.centrale = centrale.toStdString();
    const std::string table = jmri::tableDesAiguilles(reseau);
    QXmlStreamReader xml(QByteArray::fromStdString(table));
    QStringList lues;
    QString classeLue;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("turnouts"))
            classeLue = xml.attributes().value("class").toString();
        if (xml.isStartElement() && xml.name() == QLatin1String("turnout")) {
            // The attribute has to be read before the reader moves on, since attributes() speaks
            // of the current element. The two children are then taken by position, system name
            // first and user name second; another order in the table would swap them.
            const QString inverse = xml.attributes().value("inverted").toString();
            xml.readNextStartElement();
            const QString systeme = xml.readElementText();
            xml.readNextStartElement();
            // The control characters as they stand in the file, as character references.
            lues << systeme + " " + inverse + " " + xml.readElementText().replace('\t', "&#9;").replace('\n', "&#10;");
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The class names the JMRI turnout manager that loads the table, so a wrong one fails even if
    // each turnout is right.
    QCOMPARE(classeLue, classe);
    // 11 motors by DCC on Gare nord (M2 by lever), 8 on Dépôt.
    QCOMPARE(lues.size(), 19);
    // The count above rules out extra rows, so finding the listed ones is enough; a failure prints
    // all the rows read.
    for (const QString& aiguille : aiguilles)
        QVERIFY2(lues.contains(aiguille), qPrintable(aiguille + "\n" + lues.join('\n')));
}

// JMRI keeps one turnout per system name: two motors on one address are refused, named.
void TestJmri::tableRefuseeSurUnConflit()
{
    reseau::Reseau reseau = club(station::Numerotation::rcn213);
    // « Dépôt » now takes 308 to 315 and meets « Gare nord » on 308 to 311. The message names the
    // first shared address, 300 + 8, which is M9 of the one and M1 of the other.
    reseau.cartes[1].configuration.adresse_base = 308;
    try {
        jmri::tableDesAiguilles(reseau);
        QFAIL("written");
    } catch (const configuration::Refus& refus) {
        QCOMPARE(QString::fromStdString(refus.what()),
                 "La table des aiguilles n’a pas été écrite : l’adresse 308 sert à « Gare nord » M9 et à « Dépôt » "
                 "M1, et JMRI n’a qu’une aiguille par adresse. Corrigez ce conflit d’adresses.");
    }
}

// A control character, which XML cannot hold, is refused with the text named and nothing written.
void TestJmri::caractereDeControle()
{
    reseau::Reseau reseau = club(station::Numerotation::rcn213);
    // The escape ends at the "n" because that is not a hexadecimal digit. A letter from a to f
    // after it would be read as part of the escape and change the character.
    reseau.cartes[0].nom = "Gare\x01nord";
    QTemporaryDir dossier;
    // Runs an action and gives back the message of its refusal, or an empty text if it went
    // through, so a missing refusal shows up as a failed comparison with the expected message.
    const auto refus = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const configuration::Refus& refus) {
            return QString::fromStdString(refus.what());
        }
        return QString();
    };
    QCOMPARE(refus([&] { jmri::ecritLesEntrees(reseau, dossier.path().toStdString()); }),
             "Aucune entrée JMRI n’a été écrite : le nom de la carte « Gare\\x01nord » contient un "
             "caractère de contrôle, qu’un fichier XML ne peut pas tenir.");
    // The faulty card is the first of the two, and the other one has a valid name: an empty folder
    // shows that the refusal covers the whole set.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files), QStringList{});
    QCOMPARE(refus([&] { jmri::tableDesAiguilles(reseau); }),
             "La table des aiguilles n’a pas été écrite : le nom de l’aiguille « Aiguille 12 "
             "(Gare\\x01nord, M1) » contient un caractère de contrôle, qu’un fichier XML ne peut pas tenir.");
}

void TestJmri::connexionsDeJmri_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("prefixe"); // empty: refused
    QTest::addColumn<QString>("classe");
    QTest::newRow("DCC-EX") << "dcc-ex"
                            << "DT"
                            << "jmri.jmrix.dccpp.configurexml.DCCppTurnoutManagerXml";
    QTest::newRow("Z21") << "z21"
                         << "ZT"
                         << "jmri.jmrix.roco.z21.configurexml.Z21XNetTurnoutManagerXml";
    QTest::newRow("XpressNet") << "xpressnet"
                               << "XT"
                               << "jmri.jmrix.lenz.configurexml.XNetTurnoutManagerXml";
    QTest::newRow("another station") << "loconet"
                                     << ""
                                     << "";
}

// Each station's JMRI connection, in the prefix and the turnout manager JMRI gives it.
void TestJmri::connexionsDeJmri()
{
    QFETCH(QString, schema);
    QFETCH(QString, prefixe);
    QFETCH(QString, classe);
    try {
        const jmri::Connexion connexion = jmri::connexionDeLaCentrale(schema.toStdString());
        QCOMPARE(QString::fromStdString(connexion.prefixe), prefixe);
        QCOMPARE(QString::fromStdString(connexion.classe), classe);
    } catch (const configuration::Refus& refus) {
        // A refusal is right only for the row without a prefix. For a known station this fails and
        // shows the message as the reason.
        QVERIFY2(prefixe.isEmpty(), refus.what());
        QCOMPARE(QString::fromStdString(refus.what()),
                 "La table des aiguilles n’a pas été écrite : centrale « loconet » inconnue (dcc-ex, "
                 "z21 ou xpressnet).");
    }
}

// One entry per card in the folder, under its roster name's file name; each reads back as its card.
void TestJmri::entreesDansUnDossier()
{
    QTemporaryDir dossier;
    reseau::Reseau reseau = club(station::Numerotation::roco);
    // Two names written alike in a file name.
    reseau.cartes.push_back({"Dépôt?", "", carte(Carte::kzr300_8, 100), {}});
    // Both « ? » and « ! » become an underscore in a file name, so the two cards would claim «
    // Dépôt_.xml ». One of them gets « -2 » added, and neither overwrites the other.
    reseau.cartes.push_back({"Dépôt!", "", carte(Carte::kzr300, 200), {}});
    const std::vector<std::string> ecrites = jmri::ecritLesEntrees(reseau, dossier.path().toStdString());
    QStringList fichiers = QDir(dossier.path()).entryList(QDir::Files);
    // Sorts by character code, which gives the same order under every locale. That is why «
    // Dépôt_-2.xml » comes before « Dépôt_.xml »: the hyphen comes just before the full stop.
    fichiers.sort();
    QCOMPARE(fichiers, (QStringList{"Dépôt.xml", "Dépôt_-2.xml", "Dépôt_.xml", "Gare_nord.xml"}));
    QCOMPARE(ecrites.size(), std::size_t(4));
    // The paths come back in the order of the cards, which this loop relies on to pair each file
    // with its card.
    for (std::size_t i = 0; i < ecrites.size(); ++i)
        QCOMPARE(configuration::ouvre(ecrites[i]), reseau.cartes[i].configuration);
}

// A file in the way of one entry: nothing is written at all.
void TestJmri::entreesDansUnDossierBloque()
{
    QTemporaryDir dossier;
    // The obstacle is on the second card's file name, while « Gare nord » comes first with its way
    // free. A writer that found the obstacle only on reaching it would leave Gare_nord.xml behind,
    // and the last check would see it.
    QVERIFY(QDir(dossier.path()).mkdir("Dépôt.xml"));
    try {
        jmri::ecritLesEntrees(club(station::Numerotation::roco), dossier.path().toStdString());
        QFAIL("written");
    } catch (const configuration::Refus& refus) {
        QVERIFY2(QString::fromStdString(refus.what()).contains("c’est un dossier"), refus.what());
    }
    // QDir::Files leaves out the folder created above, so the list is empty when no entry was
    // written.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files), QStringList{});
}

// The definition, the entries and the table pass JMRI's own schemas.
void TestJmri::schemasDeJmri()
{
    // The schemas are not needed to build or run the other tests, so their absence skips this one
    // with a reason instead of failing it.
    if (!QFile::exists(schemas() + "/tools/validate.sh"))
        QSKIP(qPrintable("JMRI's schemas are not beside the project (" + schemas() +
                         "): the files are not checked against them"));
    QTemporaryDir dossier;
    const QString definition = dossier.filePath("KZR-310.xml");
    jmri::ecritLaDefinition(definition.toStdString());
    QCOMPARE(invalide("decoder", definition), QString());
    for (const std::string& entree :
         jmri::ecritLesEntrees(club(station::Numerotation::roco), dossier.filePath("").toStdString()))
        QCOMPARE(invalide("roster", QString::fromStdString(entree)), QString());
    // Each numbering leads to another connection, and so to another turnout manager in the table:
    // Z21 for Roco, DCC-EX for RCN-213. Both rounds use the same path, so the second table
    // replaces the first, which has been validated by then.
    for (const auto numerotation : {station::Numerotation::roco, station::Numerotation::rcn213}) {
        const QString table = dossier.filePath("aiguilles.xml");
        jmri::ecritLaTable(club(numerotation), table.toStdString());
        QCOMPARE(invalide("panel", table), QString());
    }
}

// The fuzz target's seeds, and each cut short and each byte changed, go through its checks.
void TestJmri::corpusDuFuzz()
{
    const QDir corpus(KZR_JMRI_CORPUS);
    const QStringList seeds = corpus.entryList(QDir::Files);
    // An empty or misplaced folder would make the loop below pass without testing anything.
    QVERIFY(!seeds.isEmpty());
    for (const QString& seed : seeds) {
        QFile fichier(corpus.filePath(seed));
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        const QByteArray contenu = fichier.readAll();
        // Each seed must open as a card while intact; otherwise its damaged copies would be turned
        // away early and exercise little of the reader.
        QVERIFY2(!configuration::lue(contenu.toStdString(), "graine.xml").moteurs.empty(), qPrintable(seed));
        // Every seventh position is tried, 0, 7, 14 and so on, to keep the run short. Position 0
        // gives an empty input; the size itself is reached when it is a multiple of 7, and then
        // the whole file goes through uncut.
        for (qsizetype i = 0; i <= contenu.size(); i += 7) {
            QByteArray change = contenu.left(i);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(change.constData()),
                                   static_cast<std::size_t>(change.size()));
            change = contenu;
            // Guards the position one past the end, where there is no byte to change. XOR with a
            // value other than zero always gives a different byte: « < », 0x3c, becomes 0x66, « f
            // ».
            if (i < change.size())
                change[i] = static_cast<char>(change[i] ^ 0x5a);
            // The return value is not used: the point is that the call comes back, whether the
            // target takes the text or refuses it.
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(change.constData()),
                                   static_cast<std::size_t>(change.size()));
        }
    }
}

// Runs the tests with a QCoreApplication, as none of them opens a window: no display is needed.
QTEST_GUILESS_MAIN(TestJmri)
#include "test_jmri.moc"
