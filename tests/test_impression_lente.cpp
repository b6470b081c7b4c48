// "Imprimer" with a print system that answers at first and then slows down or breaks, where Qt's
// own questions about the printers come in: the dialog or a message within a few seconds of the
// press, and acceptance or a message within a few seconds of confirming.

#include "fenetre.h"
#include "serveur_local.h"
#include "toolkit/print_system.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace {

enum class Panne { Muette, Calee, Goutte, Redirige, Enorme };
// When the print system breaks: never, at the request for a printer's description (the first request
// that is not IPP's, once the printers are listed), or at the confirmation of the dialog.
enum class Moment { Jamais, Description, Confirmation };

constexpr int jamais = INT_MAX;

// A relay on a local port in front of the tests' print system: it passes requests and answers on,
// each answer late by a given time, and from a given moment on it breaks as a print system can:
// it answers nothing more, stops after 200 bytes, trickles a byte every 500 ms, redirects every
// request to itself, or answers without end. Each connection has a thread of its own, since the
// window waits for the answers on the main thread.
class Relais
{
public:
    Relais(QByteArray amont, std::chrono::milliseconds retard, Panne panne, Moment moment)
        : m_amont(std::move(amont)), m_retard(retard), m_panne(panne), m_moment(moment)
    {
        m_socket = ecouteEnLocal(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~Relais()
    {
        m_stop = true;
        m_thread.join();
        for (std::thread& connection : m_connections)
            connection.join();
        close(m_socket);
    }
    Relais(const Relais&) = delete;
    Relais& operator=(const Relais&) = delete;

    QByteArray adresse() const { return "127.0.0.1:" + QByteArray::number(m_port); }
    // The print system breaks from its next answer on.
    void tombeEnPanne() { m_panneDes = m_reponses + 1; }
    int reponses() const { return m_reponses; }

private:
    void serve()
    {
        while (!m_stop) {
            if (const int client = accepte(m_socket); client >= 0)
                m_connections.emplace_back([this, client] {
                    if (const int amont = connecteAmont(); amont >= 0) {
                        relaie(client, amont);
                        close(amont);
                    }
                    close(client);
                });
        }
    }

    bool attend(std::chrono::milliseconds duree) const
    {
        const auto fin = std::chrono::steady_clock::now() + duree;
        while (!m_stop && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_stop;
    }

    static bool ecrit(int socket, const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t written = send(socket, data, size, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    int connecteAmont() const
    {
        const int amont = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_amont.constData(), sizeof address.sun_path - 1);
        if (connect(amont, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(amont);
            return -1;
        }
        return amont;
    }

    // Answers a request with a redirection to this same relay.
    bool redirige(int client) const
    {
        const QByteArray redirection =
            "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://" + adresse() + "/\r\nContent-Length: 0\r\n\r\n";
        return ecrit(client, redirection.constData(), static_cast<size_t>(redirection.size()));
    }

    // Passes one connection's requests on, and their answers back as the print system behaves.
    void relaie(int client, int amont)
    {
        bool attenduUneReponse = false;
        bool enPanne = false;
        int calesEnvoyes = 0;
        while (!m_stop) {
            pollfd ends[2] = {{client, POLLIN, 0}, {amont, POLLIN, 0}};
            if (poll(ends, 2, 50) <= 0)
                continue;
            char data[65536];
            if (ends[0].revents != 0) {
                const ssize_t read = recv(client, data, sizeof data, 0);
                if (read <= 0)
                    break;
                // Once redirecting, the relay answers every request itself, on new connections too.
                if (m_panne == Panne::Redirige && (enPanne || m_reponses >= m_panneDes)) {
                    enPanne = true;
                    if (!redirige(client))
                        break;
                    continue;
                }
                // The answer to the request for a printer's description is the first one to break.
                if (m_moment == Moment::Description && m_panneDes == jamais &&
                    std::string_view(data, static_cast<size_t>(read)).starts_with("GET "))
                    tombeEnPanne();
                if (!enPanne && !ecrit(amont, data, static_cast<size_t>(read)))
                    break;
                attenduUneReponse = true;
            }
            if (ends[1].revents == 0)
                continue;
            const ssize_t read = recv(amont, data, sizeof data, 0);
            if (read <= 0)
                break;
            if (attenduUneReponse && !enPanne) {
                attenduUneReponse = false;
                enPanne = ++m_reponses >= m_panneDes;
                // The answer that the client waits for is a redirection, the rest of it is dropped.
                if (m_panne == Panne::Redirige && enPanne) {
                    if (!redirige(client))
                        break;
                    continue;
                }
                if (!enPanne && !attend(m_retard))
                    break;
            }
            if (!enPanne) {
                if (!ecrit(client, data, static_cast<size_t>(read)))
                    break;
                continue;
            }
            switch (m_panne) {
            case Panne::Muette:
            case Panne::Redirige:
                break;
            case Panne::Calee: {
                const ssize_t envoyes = std::min<ssize_t>(read, 200 - calesEnvoyes);
                if (envoyes > 0 && !ecrit(client, data, static_cast<size_t>(envoyes)))
                    return;
                calesEnvoyes += static_cast<int>(std::max<ssize_t>(envoyes, 0));
                break;
            }
            case Panne::Goutte:
                for (ssize_t i = 0; i < read; ++i)
                    if (!attend(std::chrono::milliseconds(500)) || !ecrit(client, data + i, 1))
                        return;
                break;
            case Panne::Enorme:
                repondSansFin(client, m_stop);
                return;
            }
        }
    }

    QByteArray m_amont;
    std::chrono::milliseconds m_retard;
    Panne m_panne;
    Moment m_moment;
    // The rank of the first answer that breaks.
    std::atomic<int> m_panneDes = jamais;
    std::atomic<int> m_reponses = 0;
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// When the print dialog came up and when it was confirmed, from the press.
struct Moments
{
    qint64 dialogue = -1;
    qint64 confirmation = -1;
};

} // namespace

Q_DECLARE_METATYPE(Panne)
Q_DECLARE_METATYPE(Moment)

class TestImpressionLente : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pressionBornee_data();
    void pressionBornee();
    void cleanup();
};

void TestImpressionLente::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("KZR_PDF_OUTPUT"))
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names it in CUPS_SERVER");
}

void TestImpressionLente::pressionBornee_data()
{
    QTest::addColumn<int>("retard");      // ms added to every answer
    QTest::addColumn<Panne>("panne");     // how the print system breaks...
    QTest::addColumn<Moment>("moment");   // ...from when on
    QTest::addColumn<bool>("dialogue");   // whether the dialog comes up
    QTest::addColumn<QString>("message"); // the start of the one message expected, or none

    const QString systeme = "System error. Code: ";
    const QString nonImprime = "The sheet was not printed on KZR_PDF: ";
    QTest::newRow("answers at once") << 0 << Panne::Muette << Moment::Jamais << true << QString();
    QTest::newRow("every answer 2 s late") << 2000 << Panne::Muette << Moment::Jamais << false << systeme;
    QTest::newRow("every answer 4 s late") << 4000 << Panne::Muette << Moment::Jamais << false << systeme;
    QTest::newRow("falls silent at the description") << 0 << Panne::Muette << Moment::Description << false << systeme;
    QTest::newRow("stalls at the description") << 0 << Panne::Calee << Moment::Description << false << systeme;
    QTest::newRow("trickles at the description") << 0 << Panne::Goutte << Moment::Description << false << systeme;
    // libcups takes a redirection for "no description", as for a raw queue: the printer is offered
    // without one, and the print then fails.
    QTest::newRow("redirects the description") << 0 << Panne::Redirige << Moment::Description << true << nonImprime;
    QTest::newRow("answers without end at the description")
        << 0 << Panne::Enorme << Moment::Description << false << systeme;
    QTest::newRow("falls silent at the confirmation")
        << 0 << Panne::Muette << Moment::Confirmation << true << nonImprime;
    QTest::newRow("trickles from the confirmation") << 0 << Panne::Goutte << Moment::Confirmation << true << nonImprime;
    QTest::newRow("redirects from the confirmation")
        << 0 << Panne::Redirige << Moment::Confirmation << true << nonImprime;
    QTest::newRow("answers without end from the confirmation")
        << 0 << Panne::Enorme << Moment::Confirmation << true << nonImprime;
}

void TestImpressionLente::pressionBornee()
{
    QFETCH(int, retard);
    QFETCH(Panne, panne);
    QFETCH(Moment, moment);
    QFETCH(bool, dialogue);
    QFETCH(QString, message);

    Fenetre f;
    const QString cv1 = caption(*f, "R_CV1");
    Relais relais(qgetenv("CUPS_SERVER"), std::chrono::milliseconds(retard), panne, moment);
    cupsSetServer(relais.adresse().constData());

    QElapsedTimer montre;
    Moments moments;
    QTimer confirme;
    connect(&confirme, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || moments.dialogue >= 0)
            return;
        moments.dialogue = montre.elapsed();
        if (moment == Moment::Confirmation)
            relais.tombeEnPanne();
        moments.confirmation = montre.elapsed();
        dialog->accept();
    });
    confirme.start(20);
    montre.start();
    click(widget(*f, "Button1"));
    const qint64 fin = montre.elapsed();
    confirme.stop();
    cupsSetServer(nullptr);

    const QString vu = QString("dialog at %1 ms, confirmed at %2 ms, ended at %3 ms, %4 answers relayed: %5")
                           .arg(moments.dialogue)
                           .arg(moments.confirmation)
                           .arg(fin)
                           .arg(relais.reponses())
                           .arg(f.reports.join(" | "));
    qInfo().noquote() << vu;
    // The dialog, or a message saying why, within the bound of the press; acceptance or a message
    // within the bound of the confirmation. Four times the print system's total bound: a margin that
    // holds on a loaded machine under sanitizers, and still short of the minute Qt would wait on its own.
    const qint64 borne = 4 * std::chrono::milliseconds(toolkit::print_system::totalBound).count();
    QVERIFY2((moments.dialogue >= 0 ? moments.dialogue : fin) < borne, qPrintable(vu));
    if (moments.confirmation >= 0)
        QVERIFY2(fin - moments.confirmation < borne, qPrintable(vu));
    QVERIFY2((moments.dialogue >= 0) == dialogue, qPrintable(vu));
    if (message.isEmpty())
        QVERIFY2(f.reports.isEmpty(), qPrintable(vu));
    else
        QVERIFY2(f.reports.size() == 1 && f.reports.first().startsWith(message), qPrintable(vu));
    QCOMPARE(caption(*f, "R_CV1"), cv1);
}

// A sheet the print system took only in part is not left to print in a later test.
void TestImpressionLente::cleanup()
{
    QVERIFY(QProcess::execute("cancel", {"-a", "KZR_PDF"}) == 0);
}

QTEST_MAIN(TestImpressionLente)
#include "test_impression_lente.moc"
