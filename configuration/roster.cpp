/*
 * Turns a card's configuration into a JMRI roster entry, an XML text, and reads such an entry
 * back. Writing joins strings, with the free texts escaped on the way and the CV values worked out
 * from the configuration's fields. Reading is one forward pass: the methods share a single stream
 * reader, take it from the start of an element to its end, and put aside the card type, the CVs
 * and the turnout numbers. Only when the whole document has been read are these checked against
 * each other, since the elements may come in any order. The configuration is then rebuilt from the
 * CVs, and the card number and turnout numbers, which no CV holds, are added to it.
 */
#include "configuration/roster.h"

#include "configuration/cvs.h"
#include "configuration/lecture.h"

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace configuration {

namespace {

// The key of a motor's turnout number among the entry's attributes: DecoderPro shows it in the roster
// entry's attribute table, and keeps it when it saves the entry.
std::string cleAiguille(int moteur)
{
    // This spelling is part of the file format: carte() compares whole keys with it, so after a
    // change here, entries already saved would be refused as naming no motor of the card.
    return "KZRcalcul aiguille M" + std::to_string(moteur);
}

// Wider than a motor's key on purpose of the check in carte(): a key such as "KZRcalcul autre" is
// kept by litAttributs, then refused because it matches no motor. It must stay the beginning of
// what cleAiguille returns, or turnout numbers would be skipped as the person's own attributes.
const char* const prefixeCle = "KZRcalcul ";

// The reader's views point into its own storage; this makes a UTF-8 copy that stays valid once the
// reader moves on.
std::string s(QStringView texte)
{
    return texte.toString().toStdString();
}

// Reads one roster entry, element by element, refusing what a KZR-310's entry cannot hold.
class LectureEntree
{
public:
    // The reader gets the bytes, not a decoded string, so that it can follow the encoding the XML
    // declaration gives.
    LectureEntree(const std::string& contenu, const std::string& fichier)
        : m_xml(QByteArray::fromStdString(contenu)),
          m_debut("La configuration " + guillemets(nomAffiche(fichier)) + " n’a pas été ouverte : ")
    {}

    // Call it once per object: the reader only goes forward. nom() has its value after this
    // returns.
    Configuration lue()
    {
        premierElement("locomotive-config");
        bool locomotive = false;
        while (enfant()) {
            // litLocomotive leaves the reader on the end of « locomotive », so the next enfant()
            // looks for a sibling and a second one is seen here.
            if (m_xml.name() != QLatin1String("locomotive"))
                inattendu("locomotive-config");
            if (locomotive)
                refuse("l’entrée JMRI décrit plusieurs cartes (plusieurs éléments « locomotive ») ; une seule est "
                       "attendue");
            locomotive = true;
            litLocomotive();
        }
        if (!locomotive)
            refuse("l’élément « locomotive » de l’entrée JMRI manque");
        // Nothing may follow the root element but comments and blanks.
        while (!m_xml.atEnd()) {
            // Reading on makes the XML reader itself reject a second root element or stray text,
            // which verifieJeton turns into a refusal.
            m_xml.readNext();
            verifieJeton();
        }
        return carte();
    }

    // The entry's roster name, once read.
    const std::string& nom() const { return m_nom; }

private:
    // Adds the opening that names the file and the full stop, so callers pass the bare reason.
    [[noreturn]] void refuse(const std::string& pourquoi) const { throw Refus(m_debut + pourquoi + "."); }

    // Has to follow each readNext(): atEnd() is also true after an error, so a loop that skipped
    // this check would stop on broken XML as if the document had ended normally.
    void verifieJeton()
    {
        if (m_xml.hasError()) {
            // Qt's message is in English: the place alone says where the file is broken.
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                refuse("le texte XML s’arrête avant sa fin");
            refuse("ce n’est pas un texte XML valide (erreur ligne " + std::to_string(m_xml.lineNumber()) +
                   ", colonne " + std::to_string(m_xml.columnNumber()) + ")");
        }
        // A roster entry has no DOCTYPE: its entities would be the file's own, unbounded.
        if (m_xml.tokenType() == QXmlStreamReader::DTD || m_xml.tokenType() == QXmlStreamReader::EntityReference)
            refuse("l’entrée JMRI contient une déclaration DOCTYPE, qu’une entrée JMRI n’a pas");
    }

    // Skips the XML declaration, processing instructions and comments, and stops on the first
    // start tag, so that the following enfant() gives the root's first child.
    void premierElement(const char* nom)
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            verifieJeton();
            if (m_xml.isStartElement()) {
                if (m_xml.name() != QLatin1String(nom))
                    refuse("ce n’est pas une entrée JMRI : l’élément racine est " +
                           guillemets(nomAffiche(s(m_xml.name()))) + ", attendu " + guillemets(nom));
                return;
            }
        }
        refuse("ce n’est pas une entrée JMRI : le fichier n’a aucun élément XML");
    }

    // The next child element of the current one: true on its start, false at the current one's end.
    // Text between elements must be blank.
    bool enfant()
    {
        // The caller must read a child to its end tag before asking for the next one, through
        // passe(), texteSeul() or its own loop on enfant(). Otherwise the child's end tag would be
        // taken for the parent's and the remaining siblings would be read at the wrong level.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            verifieJeton();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
            // Indentation comes as blank character tokens, and comments as tokens of another kind:
            // both fall through and the loop goes on. Other text is quoted in the refusal, cut to
            // 40 UTF-16 units.
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                refuse("un texte " + guillemets(nomAffiche(s(m_xml.text().trimmed().left(40)))) +
                       " se trouve entre les éléments de l’entrée JMRI");
        }
        refuse("le texte XML s’arrête avant sa fin");
    }

    [[noreturn]] void inattendu(const char* parent) const
    {
        refuse("l’élément " + guillemets(nomAffiche(s(m_xml.name()))) + " n’a pas sa place dans « " + parent +
               " » d’une entrée JMRI");
    }

    // An element whose content the card does not need: read through, checked only as XML.
    void passe()
    {
        // Starts at 1 for the element the reader stands on. With <a><b/></a> the depth goes 1, 2
        // at <b>, 1 at its end, 0 at </a>; an empty element also yields a start and an end, so it
        // needs no case of its own.
        int profondeur = 1;
        while (profondeur > 0) {
            if (m_xml.atEnd())
                refuse("le texte XML s’arrête avant sa fin");
            m_xml.readNext();
            verifieJeton();
            if (m_xml.isStartElement())
                ++profondeur;
            else if (m_xml.isEndElement())
                --profondeur;
        }
    }

    // An attribute that is present but empty passes even when required, and gives an empty string.
    // With `requis` false, a missing one gives the same empty string.
    std::string attribut(const char* nom, const char* element, bool requis = true)
    {
        const QXmlStreamAttributes attributs = m_xml.attributes();
        if (!attributs.hasAttribute(QLatin1String(nom))) {
            if (requis)
                refuse(std::string("l’attribut « ") + nom + " » de l’élément « " + element + " » manque");
            return {};
        }
        return s(attributs.value(QLatin1String(nom)));
    }

    // A text a box of the window holds whole.
    std::string texteDeCase(std::string texte, const std::string& quoi)
    {
        // Counted in UTF-16 units, as the limit is: « é » is two bytes in UTF-8 but one unit, so
        // counting bytes would refuse texts that fit. Exactly 32767 units pass, 32768 do not.
        const qsizetype longueur = QString::fromStdString(texte).size();
        if (longueur > longueurMaximaleTexte)
            refuse(quoi + " compte " + std::to_string(longueur) + " caractères, au plus " +
                   std::to_string(longueurMaximaleTexte));
        return texte;
    }

    // The text of an element that holds only text (<key>, <value>).
    std::string texteSeul(const char* element)
    {
        // The text may come in several tokens, for instance around a comment, so the pieces are
        // joined until the end tag. An element without text gives an empty string.
        std::string texte;
        while (true) {
            if (m_xml.atEnd())
                refuse("le texte XML s’arrête avant sa fin");
            m_xml.readNext();
            verifieJeton();
            if (m_xml.isCharacters())
                texte += s(m_xml.text());
            else if (m_xml.isEndElement())
                return texte;
            else if (m_xml.isStartElement())
                refuse(std::string("l’élément « ") + element + " » ne contient que du texte");
        }
    }

    void litLocomotive()
    {
        m_nom = attribut("id", "locomotive");
        // Optional: a card without a number is read as one with an empty number.
        m_numero = texteDeCase(attribut("roadNumber", "locomotive", false), "le numéro de carte (« roadNumber »)");
        bool decodeur = false;
        bool valeurs = false;
        while (enfant()) {
            // A view into the reader, so it is compared before a branch moves the reader on, and
            // not used after.
            const QStringView nom = m_xml.name();
            if (nom == QLatin1String("decoder")) {
                if (decodeur)
                    refuse("l’élément « decoder » est donné deux fois");
                decodeur = true;
                litDecodeur();
            } else if (nom == QLatin1String("attributepairs")) {
                // Unlike « decoder » and « values », this element may be missing or come more than
                // once: the keys gather in one map, which refuses a duplicate across elements too.
                litAttributs();
            } else if (nom == QLatin1String("values")) {
                if (valeurs)
                    refuse("l’élément « values » est donné deux fois");
                valeurs = true;
                litValeurs();
            } else if (nom == QLatin1String("dateUpdated") || nom == QLatin1String("locoaddress") ||
                       nom == QLatin1String("functionlabels") || nom == QLatin1String("soundlabels") ||
                       nom == QLatin1String("speedprofile")) {
                // Known JMRI elements that say nothing about the card. A name outside this list is
                // refused instead of being dropped silently.
                passe();
            } else {
                inattendu("locomotive");
            }
        }
        if (!decodeur)
            refuse("l’élément « decoder » de l’entrée JMRI manque : elle ne nomme pas de décodeur");
        if (!valeurs)
            refuse("l’élément « values » de l’entrée JMRI manque : elle ne tient aucune CV");
    }

    void litDecodeur()
    {
        const std::string famille = attribut("family", "decoder");
        const std::string modele = attribut("model", "decoder");
        if (famille != familleJmri)
            refuse("l’attribut « family » de « decoder » vaut " + guillemets(nomAffiche(famille)) + ", attendu " +
                   guillemets(familleJmri) + " : ce n’est pas l’entrée d’une KZR-310");
        // An exact comparison with what entreeJmri writes. The card chosen here decides later
        // which CVs and how many motors are accepted.
        if (modele == modeleJmri(Carte::kzr300))
            m_carte = Carte::kzr300;
        else if (modele == modeleJmri(Carte::kzr300_8))
            m_carte = Carte::kzr300_8;
        else
            refuse("l’attribut « model » de « decoder » vaut " + guillemets(nomAffiche(modele)) + ", attendu " +
                   guillemets(modeleJmri(Carte::kzr300)) + " ou " + guillemets(modeleJmri(Carte::kzr300_8)));
        passe();
    }

    void litAttributs()
    {
        while (enfant()) {
            if (m_xml.name() != QLatin1String("keyvaluepair"))
                inattendu("attributepairs");
            // Optional, not plain strings, so that an empty <value/> counts as given and differs
            // from a missing one. Key and value may come in either order.
            std::optional<std::string> cle, valeur;
            while (enfant()) {
                const bool estCle = m_xml.name() == QLatin1String("key");
                if (!estCle && m_xml.name() != QLatin1String("value"))
                    inattendu("keyvaluepair");
                std::optional<std::string>& champ = estCle ? cle : valeur;
                if (champ)
                    refuse(std::string("un élément « keyvaluepair » a deux éléments « ") + (estCle ? "key" : "value") +
                           " »");
                champ = texteSeul(estCle ? "key" : "value");
            }
            if (!cle || !valeur)
                refuse(std::string("un élément « keyvaluepair » n’a pas d’élément « ") + (cle ? "value" : "key") +
                       " »");
            // The person's own attributes are theirs; only the program's keys are read.
            if (!cle->starts_with(prefixeCle))
                continue;
            if (!m_aiguilles.emplace(*cle, *valeur).second)
                refuse("l’attribut " + guillemets(nomAffiche(*cle)) + " est donné deux fois");
        }
    }

    void litValeurs()
    {
        while (enfant()) {
            const QStringView nom = m_xml.name();
            if (nom == QLatin1String("decoderDef")) {
                // The definition's variables, which DecoderPro works out again from the CVs below.
                passe();
                continue;
            }
            if (nom == QLatin1String("indexedCVvalue"))
                refuse("l’entrée JMRI tient une CV indexée (« indexedCVvalue »), que la KZR-310 n’a pas");
            if (nom != QLatin1String("CVvalue"))
                inattendu("values");
            const std::string numero = attribut("name", "CVvalue");
            const std::string texte = attribut("value", "CVvalue");
            // Digits only and at most four of them, so std::stoi below can neither throw nor
            // overflow. Signs and spaces are refused too.
            if (numero.empty() || numero.size() > 4 || numero.find_first_not_of("0123456789") != std::string::npos)
                refuse("l’attribut « name » d’un élément « CVvalue » vaut " + guillemets(nomAffiche(numero)) +
                       ", attendu le numéro d’une CV");
            const int cv = std::stoi(numero);
            // Built from the number, not the text: "035" and "35" are both CV35, and the second of
            // them is refused as a duplicate.
            const std::string quelle = "CV" + std::to_string(cv);
            // The order matters: length and digits are checked before std::stoi sees the text.
            // "256" gets through the first tests and is refused by the last, "1000" by its length.
            if (texte.empty() || texte.size() > 3 || texte.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(texte) > 255)
                refuse("la valeur de " + quelle + " (attribut « value ») vaut " + guillemets(nomAffiche(texte)) +
                       ", attendu un nombre de 0 à 255");
            if (!m_cvs.emplace(cv, std::stoi(texte)).second)
                refuse(quelle + " est donnée deux fois");
            passe();
        }
    }

    Configuration carte()
    {
        // The CVs must match the card's list exactly, in both directions. On the KZR-300-8, CV36
        // is refused as foreign to the card; on the KZR-300 its absence is refused.
        const std::vector<int> attendues = cvsDeLaCarte(m_carte);
        for (const auto& [cv, valeur] : m_cvs) {
            if (std::find(attendues.begin(), attendues.end(), cv) == attendues.end())
                refuse("CV" + std::to_string(cv) + " n’est pas une CV de la KZR-310 sur la " + nomCarte(m_carte));
        }
        for (const int cv : attendues) {
            if (!m_cvs.contains(cv))
                refuse("la valeur de CV" + std::to_string(cv) + " (élément « CVvalue ») manque");
        }
        Configuration result;
        // configurationLue judges the values without knowing the file: its reason is caught and
        // raised again behind the opening that names it.
        try {
            result = configurationLue(m_carte, m_cvs);
        } catch (const Refus& refus) {
            refuse(refus.what());
        }
        // As from a .kzr: the CVs are the window's to work out.
        result.cv.clear();
        result.numero_carte = m_numero;
        const int moteurs = nombreDeMoteurs(m_carte);
        // Each stored key must be that of one of the card's motors, compared whole. "KZRcalcul
        // aiguille M3" gives 3 and fills index 2; "M9" on an 8-motor card, or "M03", leaves 0 and
        // is refused. A motor without a key keeps what configurationLue gave it.
        for (const auto& [cle, valeur] : m_aiguilles) {
            int moteur = 0;
            for (int i = 1; i <= moteurs && moteur == 0; ++i)
                moteur = cle == cleAiguille(i) ? i : 0;
            if (moteur == 0)
                refuse("l’attribut " + guillemets(nomAffiche(cle)) + " n’est pas celui d’un moteur de la " +
                       nomCarte(m_carte));
            result.moteurs[static_cast<std::size_t>(moteur - 1)].aiguille =
                texteDeCase(valeur, "le numéro d’aiguille de M" + std::to_string(moteur));
        }
        return result;
    }

    QXmlStreamReader m_xml;
    std::string m_debut;
    std::string m_nom;
    // This default is not used for a reading that succeeds: litLocomotive refuses an entry without
    // « decoder », and litDecodeur sets the card or refuses.
    Carte m_carte = Carte::kzr300_8;
    std::string m_numero;
    // By whole key, as found in the file; whether a key names a motor is known only once the card
    // is, in carte().
    std::map<std::string, std::string> m_aiguilles;
    std::map<int, int> m_cvs;
};

} // namespace

// Written by entreeJmri and compared by litDecodeur, so a changed text would make earlier entries
// unreadable. It goes into the XML unescaped and must hold none of & < > ".
std::string modeleJmri(Carte carte)
{
    return carte == Carte::kzr300 ? "KZR-310 sur KZR-300" : "KZR-310 sur KZR-300-8 ou KZR-300-ECO";
}

// Serves attributes as well as element text, hence the escaped quote. `champ` begins the refusal's
// sentence when a character cannot be written.
std::string texteXml(const std::string& texte, const std::string& champ)
{
    std::string result;
    for (const char c : texte) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        // Written as character references because an XML reader turns a plain tab or line break in
        // an attribute into a space, and a plain carriage return into a line feed: the text would
        // not come back as it was.
        case '\t':
            result += "&#9;";
            break;
        case '\n':
            result += "&#10;";
            break;
        case '\r':
            result += "&#13;";
            break;
        default:
            // The cast keeps the bytes of accented letters out of this test: where char is signed
            // they are negative, and would otherwise count as below 0x20.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                throw Refus(champ + " " + guillemets(nomAffiche(texte)) +
                            " contient un caractère de contrôle, qu’un fichier XML ne peut pas tenir");
            result += c;
        }
    }
    return result;
}

// Raises Refus, through texteXml, when the name, the card number, the comment or a turnout number
// holds a control character other than tab, line feed or carriage return. Nothing is written to
// disk here.
std::string entreeJmri(const Configuration& configuration, const std::string& nom, const std::string& commentaire)
{
    const std::string modele = modeleJmri(configuration.carte);
    std::string result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/XSLT/locomotive.xsl\"?>\n"
                         "<locomotive-config xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xsi:noNamespaceSchemaLocation=\"http://jmri.org/xml/schema/locomotive-config.xsd\">\n";
    // The file name needs no escaping: fichierJmri leaves no ASCII character but letters, digits,
    // « - », « _ » and the dot of the extension.
    result += "  <locomotive id=\"" + texteXml(nom, "le nom de la carte") + "\" fileName=\"" + fichierJmri(nom) +
              "\" dccAddress=\"" + std::to_string(configuration.adresse_base) + "\" roadNumber=\"" +
              texteXml(configuration.numero_carte, "le numéro de carte") + "\" mfg=\"" + fabricantJmri + "\" model=\"" +
              modele + "\" comment=\"" + texteXml(commentaire, "l’emplacement de la carte") + "\">\n";
    result += "    <decoder model=\"" + modele + "\" family=\"" + familleJmri + "\" comment=\"\"/>\n";
    // The base address where DecoderPro's roster shows a decoder's address; the CVs hold it for the card
    // and are what is read back. JMRI takes 1 to 127 as short addresses, the others as long.
    const std::string adresse = std::to_string(configuration.adresse_base);
    result += "    <locoaddress>\n      <dcclocoaddress number=\"" + adresse + "\" longaddress=\"" +
              (configuration.adresse_base > 127 ? "yes" : "no") + "\"/>\n      <number>" + adresse +
              "</number>\n    </locoaddress>\n";
    // Gathered apart, so that « attributepairs » is left out altogether when no motor has a
    // turnout number.
    std::string aiguilles;
    for (std::size_t i = 0; i < configuration.moteurs.size(); ++i) {
        const std::string& aiguille = configuration.moteurs[i].aiguille;
        if (aiguille.empty())
            continue;
        const int moteur = static_cast<int>(i) + 1;
        aiguilles += "      <keyvaluepair>\n        <key>" + cleAiguille(moteur) + "</key>\n        <value>" +
                     texteXml(aiguille, "le numéro d’aiguille de M" + std::to_string(moteur)) +
                     "</value>\n      </keyvaluepair>\n";
    }
    if (!aiguilles.empty())
        result += "    <attributepairs>\n" + aiguilles + "    </attributepairs>\n";
    result += "    <values>\n";
    // Worked out from the fields; configuration.cv is not used. Address 300, for example, gives
    // CV9 = 1 and CV1 = 44, since 1 × 256 + 44 = 300.
    for (const auto& [cv, valeur] : valeursDesCvs(configuration))
        result += "      <CVvalue name=\"" + std::to_string(cv) + "\" value=\"" + std::to_string(valeur) + "\"/>\n";
    result += "    </values>\n  </locomotive>\n</locomotive-config>\n";
    return result;
}

// « Gare 2/é » becomes « Gare_2_é.xml ». Different names can give the same file name: « a b » and
// « a/b » both become « a_b.xml ».
std::string fichierJmri(const std::string& nom)
{
    std::string result;
    for (const char c : nom) {
        // std::isalnum is defined only for values an unsigned char can hold, so the byte is
        // converted before the call.
        const auto octet = static_cast<unsigned char>(c);
        // Letters beyond ASCII stay as they are; of ASCII, what every file system takes.
        result += octet >= 0x80 || std::isalnum(octet) || c == '-' || c == '_' ? c : '_';
    }
    return (result.empty() ? std::string("_") : result) + ".xml";
}

// Looks only at the first character that counts, after a UTF-8 byte order mark and blanks: enough
// to tell an entry from a .kzr, whose JSON object starts with a brace. Empty or blank content
// gives false, and true does not mean the XML is valid.
bool estDuXml(const std::string& contenu)
{
    std::size_t debut = contenu.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    debut = contenu.find_first_not_of(" \t\r\n", debut);
    return debut != std::string::npos && contenu[debut] == '<';
}

Configuration entreeJmriLue(const std::string& contenu, const std::string& fichier, std::string* nom)
{
    LectureEntree lecture(contenu, fichier);
    Configuration result = lecture.lue();
    // Reached only when the reading succeeded: after a Refus the caller's string is unchanged. A
    // null `nom` means the name is not wanted.
    if (nom)
        *nom = lecture.nom();
    return result;
}

} // namespace configuration
