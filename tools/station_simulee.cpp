// kzr-station-simulee: a command station with a KZR-310 alone on its programming track, served on
// this machine for trying the program without a station, and for the tests. It prints the address
// to give KZRcalcul (--station) on its first line, then serves until it is stopped.

#include "station/simulation/station.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::map<QString, station::simulation::Fault> pannes = {
    {QStringLiteral("aucune"), station::simulation::Fault::None},
    {QStringLiteral("pas-d-acquittement"), station::simulation::Fault::NoAcknowledge},
    {QStringLiteral("court-circuit"), station::simulation::Fault::ShortCircuit},
    {QStringLiteral("occupee"), station::simulation::Fault::Busy},
    {QStringLiteral("silence"), station::simulation::Fault::Silence},
    {QStringLiteral("bit-colle"), station::simulation::Fault::StuckBit},
};

const std::map<QString, station::xpressnet::Behaviour::Interruption> interruptions = {
    {QStringLiteral("aucune"), station::xpressnet::Behaviour::Interruption::None},
    {QStringLiteral("sortie-mode-service"), station::xpressnet::Behaviour::Interruption::ServiceModeLeft},
    {QStringLiteral("coupure"), station::xpressnet::Behaviour::Interruption::TrackPowerOff},
    {QStringLiteral("arret-urgence"), station::xpressnet::Behaviour::Interruption::EmergencyStop},
};

// Z21: another client switches the track power back on (LAN_X_BC_TRACK_POWER_ON).
const QString remise = QStringLiteral("remise");

// Z21 : comment la centrale sert ses demandes de CV.
const std::map<QString, station::z21::Serving> services = {
    {QStringLiteral("immediat"), station::z21::Serving::AtOnce},
    {QStringLiteral("une-a-la-fois"), station::z21::Serving::OneAtATime},
    {QStringLiteral("chacune-a-son-arrivee"), station::z21::Serving::EachOnArrival},
};

// Every refusal says where the usage is, as KZRcalcul's own do.
int refuse(const QString& texte)
{
    std::fprintf(stderr, "kzr-station-simulee : %s\n« kzr-station-simulee --help » en donne l’usage.\n",
                 texte.toUtf8().constData());
    return 2;
}

// The help, in French from end to end: each option with its value's name, then what it does,
// wrapped at 80 columns.
QString aide(const QList<QCommandLineOption>& options)
{
    constexpr int marge = 32;
    constexpr int largeur = 80;
    QString texte = QStringLiteral("Usage : kzr-station-simulee [OPTIONS]\n"
                                   "Une centrale simulée, une carte KZR-310 seule sur sa voie de programmation.\n"
                                   "Sa première ligne donne l’adresse à passer à KZRcalcul (--station) ; elle sert\n"
                                   "ensuite jusqu’à ce qu’on l’arrête (Ctrl+C).\n\nOptions :\n");
    for (const QCommandLineOption& option : options) {
        QStringList noms;
        for (const QString& nom : option.names())
            noms << (nom.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nom;
        QString gauche = QStringLiteral("  ") + noms.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            gauche += QStringLiteral(" <%1>").arg(option.valueName());
        QString ligne = gauche.size() + 1 < marge ? gauche.leftJustified(marge) : gauche + '\n' + QString(marge, ' ');
        int colonne = marge;
        for (const QString& mot : option.description().split(' ', Qt::SkipEmptyParts)) {
            if (colonne > marge && colonne + 1 + mot.size() > largeur) {
                ligne += '\n' + QString(marge, ' ');
                colonne = marge;
            } else if (colonne > marge) {
                ligne += ' ';
                ++colonne;
            }
            ligne += mot;
            colonne += static_cast<int>(mot.size());
        }
        texte += ligne + '\n';
    }
    return texte;
}

// What went wrong on the command line, in French: Qt's own words are English.
QString erreurDeLigne(const QCommandLineParser& ligne, const QStringList& arguments,
                      const QList<QCommandLineOption>& options)
{
    if (!ligne.unknownOptionNames().isEmpty()) {
        const QString nom = ligne.unknownOptionNames().first();
        return QStringLiteral("option inconnue : %1%2").arg(nom.size() == 1 ? "-" : "--", nom);
    }
    // The one other refusal: an option that takes a value, last on the line.
    const QString derniere = arguments.isEmpty() ? QString() : arguments.last();
    for (const QCommandLineOption& option : options) {
        for (const QString& nom : option.names()) {
            if (!option.valueName().isEmpty() && derniere == QStringLiteral("--") + nom)
                return QStringLiteral("--%1 attend une valeur (<%2>)").arg(nom, option.valueName());
        }
    }
    return QStringLiteral("ligne de commande illisible");
}

bool entier(const QString& texte, int plusPetit, int plusGrand, int& valeur)
{
    bool ok = false;
    valeur = texte.toInt(&ok);
    return ok && valeur >= plusPetit && valeur <= plusGrand;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Stopped by a signal, it ends through the event loop, so that its links close cleanly: the
    // handler only writes a byte that the loop reads.
    static int reveil[2] = {-1, -1};
    if (::pipe2(reveil, O_CLOEXEC | O_NONBLOCK) != 0)
        return refuse(QStringLiteral("pipe2 a échoué"));
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, [](int) { [[maybe_unused]] const auto n = ::write(reveil[1], "x", 1); });
    QSocketNotifier arret(reveil[0], QSocketNotifier::Read);
    QObject::connect(&arret, &QSocketNotifier::activated, &application, &QCoreApplication::quit);

    const QList<QCommandLineOption> optionsDeLaLigne = {
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Affiche cette aide et s’arrête.")},
        {QStringLiteral("protocole"), QStringLiteral("dcc-ex, z21 ou xpressnet (dcc-ex)."), QStringLiteral("nom"),
         QStringLiteral("dcc-ex")},
        {QStringLiteral("liaison"), QStringLiteral("tcp, udp (z21) ou pty (un port série simulé)."),
         QStringLiteral("liaison")},
        {QStringLiteral("port"), QStringLiteral("Le port TCP ou UDP sur 127.0.0.1 (0 : un port libre)."),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("panne"),
         QStringLiteral("Ce qui ne va pas sur la voie de programmation (aucune) : aucune ; pas-d-acquittement, la "
                        "carte ne répond pas (absente, non alimentée, ou plusieurs décodeurs sur la voie) ; "
                        "court-circuit sur la voie ; occupee, la centrale sert autre chose ; silence, la centrale "
                        "ne répond jamais à la demande ; bit-colle, une écriture est acquittée mais le bit "
                        "--bit-colle de la CV garde la valeur qu’il a (réglée au départ par --cv)."),
         QStringLiteral("panne"), QStringLiteral("aucune")},
        {QStringLiteral("cv-en-panne"), QStringLiteral("La CV que frappe la panne, par exemple 37 (0 : toutes)."),
         QStringLiteral("cv"), QStringLiteral("0")},
        {QStringLiteral("bit-colle"),
         QStringLiteral("Pour --panne bit-colle : le bit de la CV qui ne change pas, de 0 (poids 1) à 7 (poids "
                        "128) (1, poids 2)."),
         QStringLiteral("bit"), QStringLiteral("1")},
        {QStringLiteral("panne-a-partir-de"),
         QStringLiteral("La panne frappe à partir de cette demande de lecture ou d’écriture (1)."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("delai"), QStringLiteral("Millisecondes avant chaque réponse."), QStringLiteral("ms"),
         QStringLiteral("0")},
        {QStringLiteral("coupure-apres"), QStringLiteral("Coupe la liaison à cette demande de lecture ou d’écriture."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("perte"), QStringLiteral("Perd un datagramme reçu sur n (z21)."), QStringLiteral("n"),
         QStringLiteral("0")},
        {QStringLiteral("bavarde"), QStringLiteral("Des trames que personne n’a demandées entre les réponses.")},
        {QStringLiteral("cv"), QStringLiteral("La valeur d’une CV de la carte au départ, CV=VALEUR (plusieurs fois)."),
         QStringLiteral("CV=VALEUR")},
        {QStringLiteral("demarrage"),
         QStringLiteral("Millisecondes pendant lesquelles la centrale, qui démarre, n’entend rien (0)."),
         QStringLiteral("ms"), QStringLiteral("0")},
        // DCC-EX: what its firmware does beyond the card's answers.
        {QStringLiteral("version-dcc-ex"),
         QStringLiteral("La version du micrologiciel DCC-EX, de 3.0.0 à 5.6.0 (5.4.0)."), QStringLiteral("version"),
         QStringLiteral("5.4.0")},
        {QStringLiteral("reponse-negative"),
         QStringLiteral(
             "DCC-EX : chaque lecture ou écriture répond cette valeur, -2, -3, -4... (0 : celle de la carte)."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("surcharge-voie-principale"),
         QStringLiteral("DCC-EX : la voie principale se met en surcharge pendant chaque opération.")},
        {QStringLiteral("sous-tension"), QStringLiteral("DCC-EX : les voies sont sous tension au départ.")},
        {QStringLiteral("temps-du-micrologiciel"),
         QStringLiteral("DCC-EX : chaque opération prend le temps du micrologiciel (une lecture 1 s, une écriture "
                        "0,3 s, trois essais annoncés « Retry » sans acquittement).")},
        {QStringLiteral("redemarre-a-l-ouverture"),
         QStringLiteral("DCC-EX : la carte redémarre aux premiers octets reçus, comme une Mega à l’ouverture de son "
                        "port USB, et imprime sa bannière après --demarrage ms.")},
        // The XpressNet interface and command station, and the Z21.
        {QStringLiteral("duree-operation"),
         QStringLiteral("XpressNet, Z21 : millisecondes que la centrale passe sur chaque lecture ou écriture (0)."),
         QStringLiteral("ms"), QStringLiteral("0")},
        {QStringLiteral("creneau-retire"),
         QStringLiteral("XpressNet : la centrale retire son créneau à l’interface ce délai après chaque demande de "
                        "lecture ou d’écriture, et le rend l’opération faite, comme une LZV100 (-1 : jamais)."),
         QStringLiteral("ms"), QStringLiteral("-1")},
        {QStringLiteral("creneau-rendu-sur-demande"),
         QStringLiteral("XpressNet : sans carte, la centrale ne rend son créneau qu’au message suivant de "
                        "l’ordinateur, comme la LZV100 de l’incident JMRI 4666.")},
        {QStringLiteral("muette-apres"),
         QStringLiteral("XpressNet : l’interface se tait après avoir entendu n messages, comme derrière une liaison "
                        "qui ne laisse plus passer ses octets (-1 : jamais)."),
         QStringLiteral("n"), QStringLiteral("-1")},
        {QStringLiteral("arret-urgence-au-depart"),
         QStringLiteral(
             "XpressNet : un arrêt d’urgence en cours au départ (voie sous tension, locomotives arrêtées).")},
        {QStringLiteral("mode-programmation-au-depart"),
         QStringLiteral("Z21 : la centrale est en mode programmation au départ (état 62 22 20).")},
        {QStringLiteral("sans-mode-service"), QStringLiteral("XpressNet : une centrale sans mode service.")},
        {QStringLiteral("version-xpressnet"),
         QStringLiteral("XpressNet : la version que donne la centrale, 3.6 ou moins (2.x : XpressNet 2)."),
         QStringLiteral("version"), QStringLiteral("3.6")},
        {QStringLiteral("hors-tension"), QStringLiteral("XpressNet, Z21 : la voie hors tension au départ.")},
        {QStringLiteral("interruption"),
         QStringLiteral(
             "XpressNet, Z21 : aucune, sortie-mode-service (XpressNet), coupure, arret-urgence ou remise (Z21), venue "
             "d’ailleurs pendant une opération."),
         QStringLiteral("nom"), QStringLiteral("aucune")},
        {QStringLiteral("interruption-a"),
         QStringLiteral("XpressNet, Z21 : l’opération que frappe l’interruption (1)."), QStringLiteral("n"),
         QStringLiteral("1")},
        // The Z21 alone.
        {QStringLiteral("service"),
         QStringLiteral("Z21 : immediat, une-a-la-fois (une vraie Z21) ou chacune-a-son-arrivee (le simulateur de "
                        "ZIMO)."),
         QStringLiteral("service"), QStringLiteral("immediat")},
        {QStringLiteral("confirmation-gardee"),
         QStringLiteral("Z21 : une écriture est confirmée avec la valeur que la carte a gardée, non celle demandée.")},
        {QStringLiteral("numero-de-serie"), QStringLiteral("Z21 : le numéro de série (0 : pas de réponse)."),
         QStringLiteral("n"), QStringLiteral("123456")},
        {QStringLiteral("perte-reponses"), QStringLiteral("Z21 : perd une réponse à une demande de CV sur n (0)."),
         QStringLiteral("n"), QStringLiteral("0")},
    };
    QCommandLineParser ligne;
    ligne.addOptions(optionsDeLaLigne);
    const QStringList arguments = QCoreApplication::arguments();
    if (!ligne.parse(arguments))
        return refuse(erreurDeLigne(ligne, arguments, optionsDeLaLigne));
    if (ligne.isSet(QStringLiteral("help"))) {
        std::fputs(aide(optionsDeLaLigne).toUtf8().constData(), stdout);
        return 0;
    }
    if (!ligne.positionalArguments().isEmpty())
        return refuse(QStringLiteral("argument inattendu : « %1 »").arg(ligne.positionalArguments().first()));

    station::simulation::StationOptions options;
    options.protocol = ligne.value(QStringLiteral("protocole"));
    if (options.protocol != QLatin1String("dcc-ex") && options.protocol != QLatin1String("z21") &&
        options.protocol != QLatin1String("xpressnet"))
        return refuse(QStringLiteral("protocole inconnu : « %1 » (dcc-ex, z21 ou xpressnet)").arg(options.protocol));
    options.link = ligne.isSet(QStringLiteral("liaison"))     ? ligne.value(QStringLiteral("liaison"))
                   : options.protocol == QLatin1String("z21") ? QStringLiteral("udp")
                                                              : QStringLiteral("tcp");
    int nombre = 0;
    if (!entier(ligne.value(QStringLiteral("port")), 0, 65535, nombre))
        return refuse(QStringLiteral("--port attend un numéro de port de 0 à 65535"));
    options.port = static_cast<quint16>(nombre);
    const auto panne = pannes.find(ligne.value(QStringLiteral("panne")));
    if (panne == pannes.end())
        return refuse(QStringLiteral("panne inconnue : « %1 » (aucune, pas-d-acquittement, court-circuit, occupee, "
                                     "silence ou bit-colle)")
                          .arg(ligne.value(QStringLiteral("panne"))));
    options.fault = panne->second;
    int bit = 0;
    if (!entier(ligne.value(QStringLiteral("bit-colle")), 0, 7, bit))
        return refuse(QStringLiteral("--bit-colle attend un numéro de bit de 0 à 7"));
    options.stuckMask = static_cast<std::uint8_t>(1U << bit);
    const std::pair<const char*, int*> entiers[] = {
        {"cv-en-panne", &options.faultCv},          {"panne-a-partir-de", &options.faultFrom},
        {"delai", &options.linkFaults.answerDelay}, {"coupure-apres", &options.linkFaults.dropAfter},
        {"perte", &options.linkFaults.loseEvery},   {"demarrage", &options.linkFaults.startDelay},
    };
    for (const auto& [nom, champ] : entiers) {
        if (!entier(ligne.value(QString::fromLatin1(nom)), 0, 1000000, *champ))
            return refuse(QStringLiteral("--%1 attend un nombre").arg(QString::fromLatin1(nom)));
    }
    options.chatty = ligne.isSet(QStringLiteral("bavarde"));
    options.dccex.version = ligne.value(QStringLiteral("version-dcc-ex"));
    if (!entier(ligne.value(QStringLiteral("reponse-negative")), -32768, 0, options.dccex.negativeAnswer))
        return refuse(QStringLiteral("--reponse-negative attend un nombre négatif ou 0"));
    options.dccex.mainTrackOverload = ligne.isSet(QStringLiteral("surcharge-voie-principale"));
    options.dccex.powerOn = ligne.isSet(QStringLiteral("sous-tension"));
    options.dccex.firmwareTimes = ligne.isSet(QStringLiteral("temps-du-micrologiciel"));
    options.dccex.restartOnOpen = ligne.isSet(QStringLiteral("redemarre-a-l-ouverture"));

    station::xpressnet::Behaviour& xpressnet = options.xpressnet;
    const std::pair<const char*, int*> durees[] = {
        {"duree-operation", &xpressnet.operationTime},
        {"creneau-retire", &xpressnet.withdrawTimeslotAfter},
        {"interruption-a", &xpressnet.interruptionAt},
        {"muette-apres", &xpressnet.quietAfter},
    };
    for (const auto& [nom, champ] : durees) {
        if (!entier(ligne.value(QString::fromLatin1(nom)), -1, 1000000, *champ))
            return refuse(QStringLiteral("--%1 attend un nombre").arg(QString::fromLatin1(nom)));
    }
    xpressnet.serviceMode = !ligne.isSet(QStringLiteral("sans-mode-service"));
    xpressnet.timeslotBackWhenAsked = ligne.isSet(QStringLiteral("creneau-rendu-sur-demande"));
    xpressnet.emergencyStopAtStart = ligne.isSet(QStringLiteral("arret-urgence-au-depart"));
    xpressnet.trackPowerOn = !ligne.isSet(QStringLiteral("hors-tension"));
    static const QRegularExpression versionXpressNet(QStringLiteral("^([1-3])\\.(\\d)$"));
    const QRegularExpressionMatch version = versionXpressNet.match(ligne.value(QStringLiteral("version-xpressnet")));
    if (!version.hasMatch() || version.captured(0) > QStringLiteral("3.6"))
        return refuse(QStringLiteral("--version-xpressnet attend une version de 1.0 à 3.6, par exemple 3.6"));
    xpressnet.version = static_cast<std::uint8_t>(version.captured(1).toInt() * 16 + version.captured(2).toInt());
    const bool remiseSousTension = ligne.value(QStringLiteral("interruption")) == remise;
    const auto interruption =
        interruptions.find(remiseSousTension ? QStringLiteral("aucune") : ligne.value(QStringLiteral("interruption")));
    if (remiseSousTension && options.protocol != QLatin1String("z21"))
        return refuse(QStringLiteral("--interruption remise ne vaut que pour une centrale Z21"));
    if (interruption == interruptions.end())
        return refuse(QStringLiteral("interruption inconnue : %1").arg(ligne.value(QStringLiteral("interruption"))));
    xpressnet.interruption = interruption->second;

    station::z21::Behaviour& z21 = options.z21;
    const auto service = services.find(ligne.value(QStringLiteral("service")));
    if (service == services.end())
        return refuse(QStringLiteral("service inconnu : %1").arg(ligne.value(QStringLiteral("service"))));
    z21.serving = service->second;
    z21.operationTime = std::max(0, xpressnet.operationTime);
    z21.trackPowerOn = xpressnet.trackPowerOn;
    using Interruption = station::xpressnet::Behaviour::Interruption;
    if (options.protocol == QLatin1String("z21") && xpressnet.interruption == Interruption::ServiceModeLeft)
        return refuse(QStringLiteral("une centrale Z21 ne quitte le mode programmation que si l’on remet le courant"));
    z21.interference = xpressnet.interruption == Interruption::TrackPowerOff ? station::z21::Interference::TrackPowerOff
                       : xpressnet.interruption == Interruption::EmergencyStop
                           ? station::z21::Interference::EmergencyStop
                           : station::z21::Interference::None;
    if (remiseSousTension)
        z21.interference = station::z21::Interference::TrackPowerOn;
    z21.interferenceAt = xpressnet.interruptionAt;
    z21.confirmStored = ligne.isSet(QStringLiteral("confirmation-gardee"));
    z21.programmingModeAtStart = ligne.isSet(QStringLiteral("mode-programmation-au-depart"));
    bool numeroLisible = false;
    z21.serialNumber = ligne.value(QStringLiteral("numero-de-serie")).toUInt(&numeroLisible);
    if (!numeroLisible)
        return refuse(QStringLiteral("--numero-de-serie attend un nombre"));
    if (!entier(ligne.value(QStringLiteral("perte-reponses")), 0, 1000000, z21.loseAnswerEvery))
        return refuse(QStringLiteral("--perte-reponses attend un nombre"));

    station::simulation::SimulatedStation centrale(options);
    static const QRegularExpression forme(QStringLiteral("^CV(\\d{1,4})=(\\d{1,3})$"));
    for (const QString& cv : ligne.values(QStringLiteral("cv"))) {
        const QRegularExpressionMatch trouve = forme.match(cv);
        if (!trouve.hasMatch() || trouve.captured(1).toInt() < 1 || trouve.captured(1).toInt() > 1024 ||
            trouve.captured(2).toInt() > 255)
            return refuse(QStringLiteral("--cv attend CV=VALEUR, par exemple CV1=44 : « %1 »").arg(cv));
        centrale.card().setCv(trouve.captured(1).toInt(), static_cast<std::uint8_t>(trouve.captured(2).toInt()));
    }
    // Each accessory command the station takes, for the person trying the motors against it.
    QObject::connect(&centrale, &station::simulation::SimulatedStation::accessoryCommandTaken,
                     [](const station::simulation::AccessoryCommand& commande) {
                         std::fprintf(stderr, "%s\n",
                                      QStringLiteral("%1 ms : sortie %2 sur « %3 »%4")
                                          .arg(commande.at)
                                          .arg(commande.address)
                                          .arg(commande.droite ? QStringLiteral("Droite") : QStringLiteral("Gauche"),
                                               commande.activate ? QString() : QStringLiteral(", coupée"))
                                          .toUtf8()
                                          .constData());
                     });
    QString erreur;
    if (!centrale.start(&erreur))
        return refuse(erreur);
    std::printf("%s\n", centrale.url().toUtf8().constData());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
