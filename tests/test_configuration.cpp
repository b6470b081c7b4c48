// A card's configuration file without a window: what is read, what is refused and why, and how it is
// written.

#include "configuration/configuration.h"
#include "disque_plein.h"
#include "sans_privileges.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using configuration::Carte;
using configuration::Configuration;
using configuration::Itineraire;
using configuration::Moteur;

namespace {

// The example of the file format: a KZR-300 from address 300, M2 and M5 inverted, M1 and M8 on
// "Gauche", M3 by lever.
const char* const exemple = R"({
  "format": "KZRcalcul",
  "version": 1,
  "carte": "KZR-300",
  "numero_carte": "7",
  "adresse_base": 300,
  "moteurs": [
    {"aiguille": "12", "dcc": true, "inversion": false, "itineraire": "Gauche"},
    {"aiguille": "14a", "dcc": true, "inversion": true, "itineraire": "Droite"},
    {"aiguille": "", "dcc": false},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": true, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "Dépôt 3", "dcc": true, "inversion": false, "itineraire": "Gauche"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"},
    {"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"}
  ],
  "cv": {"CV1": 44, "CV9": 1, "CV35": 251, "CV36": 15, "CV37": 18, "CV38": 0, "CV39": 129, "CV40": 0}
})";

// The example with one text replaced.
QByteArray avec(const QString& avant, const QString& apres)
{
    QString texte = QString::fromUtf8(exemple);
    if (!texte.contains(avant))
        qFatal("the example holds no %s", qPrintable(avant));
    texte.replace(texte.indexOf(avant), avant.size(), apres);
    return texte.toUtf8();
}

// A KZR-300-8 file with the given motors' entries.
QByteArray
huitMoteurs(int adresse,
            const QString& entree = R"({"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"})",
            int nombre = 8)
{
    QStringList entrees;
    for (int i = 0; i < nombre; ++i)
        entrees << entree;
    return QString(R"({"format": "KZRcalcul", "version": 1, "carte": "KZR-300-8", "numero_carte": "", )"
                   R"("adresse_base": %1, "moteurs": [%2]})")
        .arg(adresse)
        .arg(entrees.join(", "))
        .toUtf8();
}

Configuration lue(const QByteArray& contenu)
{
    return configuration::lue(contenu.toStdString(), "essai.kzr");
}

QByteArray contenuDe(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void ecrit(const QString& path, const QByteArray& contenu)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contenu), contenu.size());
}

// The message of the refusal raised by an action, or nothing.
template <class Action> QString refus(Action action)
{
    try {
        action();
    } catch (const configuration::Refus& refus) {
        return QString::fromStdString(refus.what());
    }
    return {};
}

// A Unix socket bound at `path`, which stays as a socket file once the descriptor is closed.
bool socketEn(const QString& path)
{
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    const QByteArray nom = QFile::encodeName(path);
    if (static_cast<std::size_t>(nom.size()) >= sizeof adresse.sun_path)
        return false;
    std::copy(nom.begin(), nom.end(), adresse.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool lie = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0;
    if (fd >= 0)
        ::close(fd);
    return lie;
}

} // namespace

class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void exempleLu();
    void allerRetour_data();
    void allerRetour();
    void refuse_data();
    void refuse();
    void fichierIllisible_data();
    void fichierIllisible();
    void enregistreRemplaceLeFichier();
    void echecDEcritureGardeLAncienFichier_data();
    void echecDEcritureGardeLAncienFichier();
    void destinationRefusee_data();
    void destinationRefusee();
    void lienSuiviJusquAuFichier();
    void proprietaireGarde_data();
    void proprietaireGarde();
    void liensPhysiquesDits();
    void tubeOuvertSansAttendre_data();
    void tubeOuvertSansAttendre();
    void nomsAvecCaracteresDeControle_data();
    void nomsAvecCaracteresDeControle();
};

void TestConfiguration::exempleLu()
{
    const Configuration lu = lue(exemple);
    QCOMPARE(lu.carte, Carte::kzr300);
    QCOMPARE(lu.numero_carte, "7");
    QCOMPARE(lu.adresse_base, 300);
    QCOMPARE(lu.moteurs.size(), 12u);
    QCOMPARE(lu.moteurs[0], (Moteur{"12", true, false, Itineraire::gauche}));
    QCOMPARE(lu.moteurs[1], (Moteur{"14a", true, true, Itineraire::droite}));
    QCOMPARE(lu.moteurs[2], (Moteur{"", false, false, Itineraire::droite}));
    QCOMPARE(lu.moteurs[7], (Moteur{"Dépôt 3", true, false, Itineraire::gauche}));
    QVERIFY(lu.cv.empty()); // never read: the window computes its own
}

void TestConfiguration::allerRetour_data()
{
    QTest::addColumn<bool>("douze");
    QTest::addColumn<int>("adresse");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("aiguille");
    QTest::addColumn<bool>("dcc");

    QTest::newRow("KZR-300 at its highest address") << true << 1012 << "7"
                                                    << "12a" << true;
    QTest::newRow("KZR-300-8 at its highest address") << false << 1016 << "A-12"
                                                      << "" << true;
    QTest::newRow("every motor by lever") << true << 1 << ""
                                          << "5" << false;
    QTest::newRow("quotes, backslashes and control characters")
        << false << 44 << "\"n°\\7\"\t" << QString("a\nb") + QChar(1) << true;
    QTest::newRow("names that begin with a byte order mark")
        << true << 300 << QString(QChar(0xfeff)) + "7" << QString(QChar(0xfeff)) + "12a" << true;
    QTest::newRow("a card number as long as a box holds")
        << true << 5 << QString(configuration::longueurMaximaleTexte, QChar(0xe9)) << "" << true;
}

// What is written reads back the same, and the file says the CVs for people.
void TestConfiguration::allerRetour()
{
    QFETCH(bool, douze);
    QFETCH(int, adresse);
    QFETCH(QString, numero);
    QFETCH(QString, aiguille);
    QFETCH(bool, dcc);

    Configuration avant;
    avant.carte = douze ? Carte::kzr300 : Carte::kzr300_8;
    avant.numero_carte = numero.toStdString();
    avant.adresse_base = adresse;
    for (int i = 0; i < configuration::nombreDeMoteurs(avant.carte); ++i) {
        const bool gauche = dcc && i % 3 == 0;
        avant.moteurs.push_back({aiguille.toStdString() + std::to_string(i), dcc, dcc && i % 2 == 1,
                                 gauche ? Itineraire::gauche : Itineraire::droite});
    }
    avant.cv = {{"CV1", adresse % 256}, {"CV9", adresse / 256}};

    const std::string texte = configuration::texte(avant);
    const Configuration apres = configuration::lue(texte, "essai.kzr");
    QCOMPARE(apres.carte, avant.carte);
    QCOMPARE(apres.numero_carte, avant.numero_carte);
    QCOMPARE(apres.adresse_base, avant.adresse_base);
    QVERIFY(apres.moteurs == avant.moteurs);
    QVERIFY(QString::fromStdString(texte).contains(QString("\"CV1\": %1").arg(adresse % 256)));
    QCOMPARE(QString::fromStdString(texte).contains("inversion"), dcc); // a lever has none
}

void TestConfiguration::refuse_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("message"); // what the message says after the file's name

    const QString moteur = R"({"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"})";
    QTest::newRow("not JSON") << QByteArray("carte = KZR-300") << "ce n’est pas un texte JSON valide";
    QTest::newRow("JSON cut short") << QByteArray(exemple).left(200) << "ce n’est pas un texte JSON valide";
    QTest::newRow("not UTF-8") << QByteArray(exemple).replace("\"7\"", "\"\xff\"")
                               << "ce n’est pas un texte JSON valide";
    QTest::newRow("a JSON list") << QByteArray("[1, 2]") << "ce n’est pas une configuration KZRcalcul";
    QTest::newRow("no format") << avec(R"("format": "KZRcalcul",)", "")
                               << "ce n’est pas une configuration KZRcalcul (le champ « format »";
    QTest::newRow("another format") << avec(R"("KZRcalcul")", R"("KZRmoteur")")
                                    << "ce n’est pas une configuration KZRcalcul (le champ « format »";
    QTest::newRow("newer version") << avec(R"("version": 1)", R"("version": 2)")
                                   << "le fichier vient d’un KZRcalcul plus récent (version 2 du format";
    QTest::newRow("version as text") << avec(R"("version": 1)", R"("version": "1")")
                                     << "le champ « version » doit être un nombre entier";
    QTest::newRow("version 0") << avec(R"("version": 1)", R"("version": 0)")
                               << "le champ « version » vaut 0, seule la version 1 existe";
    QTest::newRow("no version") << avec(R"("version": 1,)", "") << "le champ « version » manque";
    QTest::newRow("unknown card") << avec(R"("KZR-300")", R"("KZR-310")")
                                  << "le champ « carte » vaut « KZR-310 », attendu « KZR-300 » ou « KZR-300-8 »";
    QTest::newRow("card as a number") << avec(R"("KZR-300")", "300")
                                      << "le champ « carte » doit être un texte entre guillemets";
    QTest::newRow("card number as a number") << avec(R"("numero_carte": "7")", R"("numero_carte": 7)")
                                             << "le champ « numero_carte » doit être un texte entre guillemets";
    QTest::newRow("address 0") << avec(R"("adresse_base": 300)", R"("adresse_base": 0)")
                               << "le champ « adresse_base » vaut 0, hors de la plage de la KZR-300 (de 1 à 1012)";
    QTest::newRow("address 1013 on the KZR-300")
        << avec(R"("adresse_base": 300)", R"("adresse_base": 1013)")
        << "le champ « adresse_base » vaut 1013, hors de la plage de la KZR-300 (de 1 à 1012)";
    QTest::newRow("address 1017 on the KZR-300-8")
        << huitMoteurs(1017) << "le champ « adresse_base » vaut 1017, hors de la plage de la KZR-300-8 (de 1 à 1016)";
    QTest::newRow("negative address") << avec(R"("adresse_base": 300)", R"("adresse_base": -300)")
                                      << "le champ « adresse_base » vaut -300, hors de la plage";
    QTest::newRow("address with a fraction") << avec(R"("adresse_base": 300)", R"("adresse_base": 300.5)")
                                             << "le champ « adresse_base » doit être un nombre entier";
    QTest::newRow("address as text") << avec(R"("adresse_base": 300)", R"("adresse_base": "300")")
                                     << "le champ « adresse_base » doit être un nombre entier";
    QTest::newRow("huge address") << avec(R"("adresse_base": 300)", R"("adresse_base": 1e300)")
                                  << "le champ « adresse_base » vaut 1";
    QTest::newRow("motors not a list") << avec(R"("moteurs": [)", R"("moteurs": 12, "x": [)")
                                       << "le champ « moteurs » doit être une liste";
    QTest::newRow("8 motors on the KZR-300") << huitMoteurs(1, moteur, 8).replace("\"KZR-300-8\"", "\"KZR-300\"")
                                             << "le champ « moteurs » compte 8 moteurs, la KZR-300 en a 12";
    QTest::newRow("12 motors on the KZR-300-8")
        << huitMoteurs(1, moteur, 12) << "le champ « moteurs » compte 12 moteurs, la KZR-300-8 en a 8";
    QTest::newRow("a motor that is no object")
        << huitMoteurs(1, "true") << "le moteur M1 du champ « moteurs » doit être un objet JSON";
    QTest::newRow("turnout number as a number")
        << avec(R"({"aiguille": "14a")", R"({"aiguille": 14)")
        << "le champ « aiguille » du moteur M2 doit être un texte entre guillemets";
    QTest::newRow("dcc as text") << avec(R"("14a", "dcc": true)", R"("14a", "dcc": "oui")")
                                 << "le champ « dcc » du moteur M2 doit valoir true ou false";
    QTest::newRow("no inversion under DCC")
        << avec(R"("14a", "dcc": true, "inversion": true,)", R"("14a", "dcc": true,)")
        << "le champ « inversion » du moteur M2 manque";
    QTest::newRow("unknown route")
        << avec(R"("Dépôt 3", "dcc": true, "inversion": false, "itineraire": "Gauche")",
                R"("Dépôt 3", "dcc": true, "inversion": false, "itineraire": "gauche")")
        << "le champ « itineraire » du moteur M8 vaut « gauche », attendu « Droite » ou « Gauche »";
    QTest::newRow("a lever with a route")
        << avec(R"({"aiguille": "", "dcc": false})", R"({"aiguille": "", "dcc": false, "itineraire": "Droite"})")
        << "le moteur M3 est par levier (« dcc » vaut false) : il n’a ni";
    // A box of the window holds 32767 characters, counted as Qt counts them (a character beyond U+FFFF
    // is two): a longer text would be cut there without a word.
    QTest::newRow("turnout number longer than a box holds")
        << avec(R"({"aiguille": "14a")", QString(R"({"aiguille": "%1")").arg(QString(40000, 'a')))
        << "le champ « aiguille » du moteur M2 compte 40000 caractères, 32767 au plus";
    QTest::newRow("card number one character too long")
        << avec(R"("numero_carte": "7")", QString(R"("numero_carte": "%1")").arg(QString(32768, QChar(0xe9))))
        << "le champ « numero_carte » compte 32768 caractères, 32767 au plus";
    QTest::newRow("turnout number of characters beyond U+FFFF")
        << avec(R"("Dépôt 3")", "\"" + QString::fromUtf8("\xf0\x9d\x84\x9e").repeated(16384) + "\"")
        << "le champ « aiguille » du moteur M8 compte 32768 caractères, 32767 au plus";
    QTest::newRow("over 1 MiB") << QByteArray(exemple) + QByteArray(1024 * 1024, ' ')
                                << "le fichier dépasse 1 Mio, ce n’est pas une configuration KZRcalcul";
}

// Each refusal names the file and the faulty field. The reading has no window: the window's own words
// are added by the window, the command line's by the command line.
void TestConfiguration::refuse()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, message);

    const QString recu = refus([&] { lue(contenu); });
    QVERIFY2(recu.startsWith("La configuration « essai.kzr » n’a pas été ouverte : " + message), qPrintable(recu));
    QVERIFY2(recu.endsWith('.') && !recu.contains("fenêtre"), qPrintable(recu));
}

void TestConfiguration::fichierIllisible_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("message");

    QTest::newRow("no such file") << "absent.kzr"
                                  << "ce fichier n’existe pas";
    QTest::newRow("a folder") << "dossier.kzr"
                              << "c’est un dossier";
    QTest::newRow("not readable") << "illisible.kzr"
                                  << "il ne peut pas être lu (permission refusée)";
    QTest::newRow("a pipe, which would never end") << "tube.kzr"
                                                   << "c’est un tube nommé, pas un fichier ordinaire";
    QTest::newRow("a link to a pipe") << "lien vers tube.kzr"
                                      << "c’est un tube nommé, pas un fichier ordinaire";
    QTest::newRow("a socket") << "socket.kzr"
                              << "c’est une socket, pas un fichier ordinaire";
    QTest::newRow("a device") << "/dev/zero"
                              << "c’est un périphérique, pas un fichier ordinaire";
    QTest::newRow("over 1 MiB on disk") << "grand.kzr"
                                        << "le fichier dépasse 1 Mio, ce n’est pas une configuration KZRcalcul";
}

void TestConfiguration::fichierIllisible()
{
    QFETCH(QString, nom);
    QFETCH(QString, message);

    QTemporaryDir dossier;
    QVERIFY(QDir(dossier.path()).mkdir("dossier.kzr"));
    ecrit(dossier.filePath("illisible.kzr"), exemple);
    QFile::setPermissions(dossier.filePath("illisible.kzr"), QFileDevice::WriteOwner);
    ecrit(dossier.filePath("grand.kzr"), QByteArray(exemple) + QByteArray(2 * 1024 * 1024, '\n'));
    QVERIFY(mkfifo(QFile::encodeName(dossier.filePath("tube.kzr")).constData(), 0600) == 0);
    QVERIFY(QFile::link("tube.kzr", dossier.filePath("lien vers tube.kzr")));
    QVERIFY(socketEn(dossier.filePath("socket.kzr")));

    const SansPrivileges sansPrivileges;
    const QString chemin = nom.startsWith('/') ? nom : dossier.filePath(nom);
    const QString recu = refus([&] { configuration::ouvre(chemin.toStdString()); });
    QCOMPARE(recu, "La configuration « " + chemin + " » n’a pas été ouverte : " + message + ".");
}

void TestConfiguration::enregistreRemplaceLeFichier()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("carte 7.kzr");
    ecrit(chemin, "ancien");
    Configuration nouvelle = lue(exemple);
    configuration::enregistre(nouvelle, chemin.toStdString());
    const QByteArray contenu = contenuDe(chemin);
    QVERIFY(contenu.startsWith("{\n  \"format\": \"KZRcalcul\",\n  \"version\": 1,\n  \"carte\": \"KZR-300\",\n"));
    QCOMPARE(lue(contenu).moteurs, nouvelle.moteurs);
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files), QStringList{"carte 7.kzr"}); // nothing left beside it
}

void TestConfiguration::echecDEcritureGardeLAncienFichier_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("cause");

    QTest::newRow("read-only folder") << "lecture seule"
                                      << "permission refusée";
    QTest::newRow("folder gone") << "dossier disparu"
                                 << "le dossier « %1 » n’existe pas";
    QTest::newRow("full disk") << "disque plein"
                               << "disque plein";
    // The file would fit in the write buffer: the disk says it is full only when the buffer goes to it.
    QTest::newRow("disk already full, a file of 1 KB") << "disque rempli"
                                                       << "disque plein";
}

// A write that fails says why and leaves the existing file as it was, with nothing beside it.
void TestConfiguration::echecDEcritureGardeLAncienFichier()
{
    QFETCH(QString, cas);
    QFETCH(QString, cause);

    QTemporaryDir temporaire;
    QString dossier = temporaire.path();
    const bool disque = cas.startsWith("disque");
    if (disque) {
        dossier = qEnvironmentVariable("KZR_DISQUE_PLEIN");
        if (dossier.isEmpty())
            QSKIP("no mount namespace for a full disk here (tests/disque_plein.sh)");
    }
    const QString chemin = QDir(dossier).filePath("carte.kzr");
    ecrit(chemin, "ancien");
    const QString remplissage = cas == "disque rempli" ? remplit(dossier) : QString();
    Configuration grande = lue(exemple);
    if (cas == "disque plein") // larger than the whole disk
        grande.numero_carte = std::string(256 * 1024, '7');
    QString ecrite = chemin;
    if (cas == "dossier disparu") {
        ecrite = QDir(dossier).filePath("parti/carte.kzr");
        cause = cause.arg(QDir(dossier).filePath("parti"));
    }

    QString recu;
    {
        const SansPrivileges sansPrivileges;
        if (cas == "lecture seule")
            QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        recu = refus([&] { configuration::enregistre(grande, ecrite.toStdString()); });
        QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QCOMPARE(recu, "La configuration n’a pas été enregistrée dans « " + ecrite + " » : " + cause +
                       ". Aucun fichier n’a été modifié.");
    QCOMPARE(contenuDe(chemin), QByteArray("ancien"));
    if (!remplissage.isEmpty())
        QFile::remove(remplissage);
    QCOMPARE(QDir(dossier).entryList(QDir::Files | QDir::Hidden), QStringList{"carte.kzr"});
    if (disque)
        QFile::remove(chemin);
}

void TestConfiguration::destinationRefusee_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("genre");

    QTest::newRow("a folder") << "dossier.kzr"
                              << "c’est un dossier";
    QTest::newRow("a named pipe") << "tube.kzr"
                                  << "c’est un tube nommé, pas un fichier ordinaire";
    QTest::newRow("a socket") << "socket.kzr"
                              << "c’est une socket, pas un fichier ordinaire";
    QTest::newRow("a device") << "null"
                              << "c’est un périphérique, pas un fichier ordinaire";
    QTest::newRow("a link to a named pipe") << "lien vers tube.kzr"
                                            << "c’est un tube nommé, pas un fichier ordinaire";
    QTest::newRow("a link to a folder") << "lien vers dossier.kzr"
                                        << "c’est un dossier";
}

// Only a regular file is replaced: whatever else stands there is named and stays as it was, for the
// configuration as for the sheet.
void TestConfiguration::destinationRefusee()
{
    QFETCH(QString, nom);
    QFETCH(QString, genre);

    QTemporaryDir dossier;
    QVERIFY(QDir(dossier.path()).mkdir("dossier.kzr"));
    QVERIFY(mkfifo(QFile::encodeName(dossier.filePath("tube.kzr")).constData(), 0600) == 0);
    QVERIFY(socketEn(dossier.filePath("socket.kzr")));
    QVERIFY(QFile::link("tube.kzr", dossier.filePath("lien vers tube.kzr")));
    QVERIFY(QFile::link("dossier.kzr", dossier.filePath("lien vers dossier.kzr")));
    QString chemin = dossier.filePath(nom);
    // A device of the test's own, as /dev/null is, where it can be made (as root). A fault here must not
    // replace the machine's /dev/null: that one is used only where /dev cannot be written to.
    if (nom == "null" && ::mknod(QFile::encodeName(chemin).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        if (::access("/dev", W_OK) == 0)
            QSKIP("no device can be made here, and /dev/null could be replaced");
        chemin = "/dev/null";
    }
    struct stat avant;
    QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &avant), 0);
    const QStringList entrees = QDir(dossier.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    // Root could replace /dev/null: without the capabilities that pass over permissions, a fault here
    // would be refused by the system instead.
    const SansPrivileges sansPrivileges;
    const QString configuration = refus([&] { configuration::enregistre(lue(exemple), chemin.toStdString()); });
    const QString feuille =
        refus([&] { configuration::ecritAtomiquement(chemin.toStdString(), "%PDF", "La feuille"); });
    const QString suite = " » : " + genre + ". Aucun fichier n’a été modifié.";
    QCOMPARE(configuration, "La configuration n’a pas été enregistrée dans « " + chemin + suite);
    QCOMPARE(feuille, "La feuille n’a pas été enregistrée dans « " + chemin + suite);
    struct stat apres;
    QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &apres), 0);
    QCOMPARE(apres.st_ino, avant.st_ino);
    QCOMPARE(apres.st_mode, avant.st_mode);
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entrees);
}

void TestConfiguration::proprietaireGarde_data()
{
    QTest::addColumn<bool>("peutDonner"); // root with the capability to give a file to another user
    QTest::addColumn<bool>("parUnLien");  // saved through a symbolic link to the file

    QTest::newRow("as root") << true << false;
    QTest::newRow("as root, through a link") << true << true;
    QTest::newRow("without the right to give it back") << false << false;
    QTest::newRow("without the right to give it back, through a link") << false << true;
}

// Saving over another user's file (as root) gives it back to its owner and group with its permissions;
// where the program may not, nothing is replaced and the message says whose the file is.
void TestConfiguration::proprietaireGarde()
{
    QFETCH(bool, peutDonner);
    QFETCH(bool, parUnLien);
    if (::geteuid() != 0)
        QSKIP("only root saves over another user's file");
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath("carte.kzr");
    ecrit(fichier, "ancien");
    const QByteArray nom = QFile::encodeName(fichier);
    QVERIFY(::chmod(nom.constData(), 0640) == 0);
    constexpr uid_t autre = 65534; // nobody
    constexpr gid_t autreGroupe = 65534;
    QVERIFY(::chown(nom.constData(), autre, autreGroupe) == 0);
    QString chemin = fichier;
    if (parUnLien) {
        chemin = dossier.filePath("lien.kzr");
        QVERIFY(QFile::link("carte.kzr", chemin));
    }

    QString recu;
    {
        const SansPrivileges sansPrivileges =
            peutDonner ? SansPrivileges(std::initializer_list<int>{}) : SansPrivileges({CAP_CHOWN});
        recu = refus([&] { configuration::enregistre(lue(exemple), chemin.toStdString()); });
    }
    struct stat apres;
    QCOMPARE(::stat(nom.constData(), &apres), 0);
    QCOMPARE(apres.st_uid, autre);
    QCOMPARE(apres.st_gid, autreGroupe);
    QCOMPARE(apres.st_mode & 07777, mode_t(0640));
    QFile relu(fichier);
    QVERIFY(relu.open(QIODevice::ReadOnly));
    if (peutDonner) {
        QVERIFY2(recu.isEmpty(), qPrintable(recu));
        QVERIFY(relu.readAll().startsWith("{"));
    } else {
        QVERIFY2(recu.startsWith("La configuration n’a pas été enregistrée dans «\u00a0" + chemin +
                                 "\u00a0»\u00a0: le fichier appartient à l’utilisateur "),
                 qPrintable(recu));
        QVERIFY2(recu.endsWith("Aucun fichier n’a été modifié."), qPrintable(recu));
        QCOMPARE(relu.readAll(), QByteArray("ancien"));
    }
    // Nothing left beside it.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
             parUnLien ? 2 : 1);
}

// A file with another name (a hard link) is replaced under the name given: the person is told that the
// other name keeps the old content; a file with one name says nothing more.
void TestConfiguration::liensPhysiquesDits()
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath("carte.kzr");
    const QString autreNom = dossier.filePath("copie.kzr");
    const QString seul = dossier.filePath("seule.kzr");
    ecrit(seul, "ancien");
    QCOMPARE(configuration::enregistre(lue(exemple), seul.toStdString()), std::string());
    ecrit(fichier, "ancien");
    QVERIFY(::link(QFile::encodeName(fichier).constData(), QFile::encodeName(autreNom).constData()) == 0);
    const std::string remarque = configuration::enregistre(lue(exemple), fichier.toStdString());
    QCOMPARE(QString::fromStdString(remarque),
             "«\u00a0" + fichier +
                 "\u00a0» avait un autre nom (lien physique)\u00a0: le nouveau contenu n’est que sous "
                 "celui-ci, l’ancien reste sous l’autre.");
    QFile autre(autreNom);
    QVERIFY(autre.open(QIODevice::ReadOnly));
    QCOMPARE(autre.readAll(), QByteArray("ancien"));
}

// A symbolic link to a regular file is followed: the file it names gets the new content and keeps its
// permissions, and the link stays a link.
void TestConfiguration::lienSuiviJusquAuFichier()
{
    QTemporaryDir dossier;
    QVERIFY(QDir(dossier.path()).mkdir("cartes"));
    const QString fichier = dossier.filePath("cartes/carte.kzr");
    ecrit(fichier, "ancien");
    QVERIFY(::chmod(QFile::encodeName(fichier).constData(), 0640) == 0);
    const QString lien = dossier.filePath("lien.kzr");
    QVERIFY(QFile::link("cartes/carte.kzr", lien));

    configuration::enregistre(lue(exemple), lien.toStdString());

    QCOMPARE(QFileInfo(lien).symLinkTarget(), fichier);
    QCOMPARE(lue(contenuDe(fichier)).numero_carte, "7");
    struct stat etat;
    QCOMPARE(::stat(QFile::encodeName(fichier).constData(), &etat), 0);
    QCOMPARE(etat.st_mode & 07777, 0640u);
    QCOMPARE(QDir(dossier.filePath("cartes")).entryList(QDir::Files | QDir::Hidden), QStringList{"carte.kzr"});
}

void TestConfiguration::tubeOuvertSansAttendre_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("ouvertures");
    QTest::addColumn<bool>("echange"); // the file and the pipe put in its place in turn

    QTest::newRow("a named pipe no one writes to") << "tube" << 1 << false;
    QTest::newRow("a link to a named pipe") << "lien" << 1 << false;
    QTest::newRow("a file swapped for a named pipe, again and again") << "carte.kzr" << 400 << true;
}

// A named pipe, also one put in the file's place while it is opened: every opening ends, with the
// configuration or with the pipe named, and none waits for a writer that will not come.
void TestConfiguration::tubeOuvertSansAttendre()
{
    QFETCH(QString, nom);
    QFETCH(int, ouvertures);
    QFETCH(bool, echange);

    QTemporaryDir dossier;
    const QByteArray chemin = QFile::encodeName(dossier.filePath(nom));
    const QByteArray ordinaire = QFile::encodeName(dossier.filePath("ordinaire"));
    const QByteArray tube = QFile::encodeName(dossier.filePath("tube"));
    const QByteArray passage = QFile::encodeName(dossier.filePath("passage"));
    ecrit(QFile::decodeName(ordinaire), exemple);
    QVERIFY(mkfifo(tube.constData(), 0600) == 0);
    QVERIFY(QFile::link("tube", dossier.filePath("lien")));

    // Hard links of both, put in the file's place in turn.
    std::atomic<bool> fini = false;
    std::thread echangeur([&] {
        for (int tour = 0; echange && !fini; ++tour) {
            // rename() between two links of one file does nothing: the passage goes first.
            ::unlink(passage.constData());
            if (::link(tour % 2 ? tube.constData() : ordinaire.constData(), passage.constData()) == 0)
                ::rename(passage.constData(), chemin.constData());
        }
    });
    std::atomic<bool> lectureFinie = false;
    int tubes = 0;
    QStringList autres; // anything but the configuration, the pipe, or no file before the first swap
    std::thread lecture([&] {
        for (int faites = 0; faites < ouvertures && !fini; ++faites) {
            const QString recu = refus([&] { configuration::ouvre(chemin.toStdString()); });
            if (recu.contains("c’est un tube nommé, pas un fichier ordinaire"))
                ++tubes;
            else if (!recu.isEmpty() && !recu.contains("ce fichier n’existe pas"))
                autres << recu;
        }
        lectureFinie = true;
    });
    // Hundreds of openings take milliseconds. A reader stuck on the pipe is let go (a writer opens it
    // and closes it at once), and the test fails.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lectureFinie && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool bloquee = !lectureFinie;
    fini = true;
    echangeur.join();
    while (!lectureFinie) {
        const int ecrivain = ::open(tube.constData(), O_WRONLY | O_NONBLOCK);
        if (ecrivain >= 0)
            ::close(ecrivain);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lecture.join();
    QVERIFY2(!bloquee, "an opening waited on the named pipe");
    QCOMPARE(autres, QStringList{});
    if (!echange)
        QCOMPARE(tubes, 1);
}

void TestConfiguration::nomsAvecCaracteresDeControle_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("affiche");

    QTest::newRow("line break") << "a\nb.kzr"
                                << "a\\nb.kzr";
    QTest::newRow("tab and carriage return") << "a\tb\r.kzr"
                                             << "a\\tb\\r.kzr";
    QTest::newRow("a terminal's escape") << "\x1b[2Jcarte.kzr"
                                         << "\\x1b[2Jcarte.kzr";
    QTest::newRow("bell and delete") << "a\x07\x7f.kzr"
                                     << "a\\x07\\x7f.kzr";
    QTest::newRow("C1 control, in UTF-8") << QString("a") + QChar(0x9b) + "1m.kzr"
                                          << "a\\xc2\\x9b1m.kzr";
    QTest::newRow("accents stay as they are") << "Dépôt n°3 « gare ».kzr"
                                              << "Dépôt n°3 « gare ».kzr";
}

// A name is shown with its control characters escaped, in what the reading and the writing say.
void TestConfiguration::nomsAvecCaracteresDeControle()
{
    QFETCH(QString, nom);
    QFETCH(QString, affiche);

    QTemporaryDir dossier;
    const QString absent = dossier.filePath(nom);
    QCOMPARE(refus([&] { configuration::ouvre(absent.toStdString()); }),
             "La configuration « " + dossier.filePath(affiche) + " » n’a pas été ouverte : ce fichier n’existe pas.");
    QVERIFY(QDir(dossier.path()).mkdir(nom));
    QCOMPARE(refus([&] { configuration::enregistre(lue(exemple), absent.toStdString()); }),
             "La configuration n’a pas été enregistrée dans « " + dossier.filePath(affiche) +
                 " » : c’est un dossier. Aucun fichier n’a été modifié.");
}

QTEST_MAIN(TestConfiguration)
#include "test_configuration.moc"
