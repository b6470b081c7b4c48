// "Imprimer" when the print system cannot be reached or does not answer as it should: a
// message within a few seconds, no dialog, the window unchanged.

#include "fenetre.h"
#include "serveur_local.h"
#include "toolkit/handler_error.h"
#include "toolkit/print_system.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts the dialogs that come up, closing each.
struct CompteDialogues
{
    CompteDialogues()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++count;
                modal->close();
            }
        });
        timer.start(20);
    }
    QTimer timer;
    int count = 0;
};

// Fewer connections than this for one press or one hand-over, whatever the print system does.
constexpr int connexionsAuPlus = 10;

enum class Conduite { Muet, Ferme, Charabia, ErreurHttp, Lent, Goutte, Cale, Redirige, RedirigeEtFerme, Enorme };

// A print server on a local port that misbehaves: it never answers, closes every connection at
// once, answers garbage, answers with an HTTP error, answers every request 2 s late, trickles its
// answer a byte at a time, stops after 200 bytes, redirects every request to itself (on the same
// connection, or closing it after each redirection), or answers without end. It runs on a thread of its own, since the
// window waits for it on the main thread.
class FauxServeur
{
public:
    explicit FauxServeur(Conduite conduite) : m_conduite(conduite)
    {
        m_socket = ecouteEnLocal(m_port);
        if (m_conduite != Conduite::Muet) // a silent server leaves connections in the backlog
            m_thread = std::thread([this] { serve(); });
    }
    ~FauxServeur()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        close(m_socket);
    }
    FauxServeur(const FauxServeur&) = delete;
    FauxServeur& operator=(const FauxServeur&) = delete;

    QByteArray adresse() const { return "127.0.0.1:" + QByteArray::number(m_port); }
    // The connections the server took so far.
    int connexions() const { return m_connexions; }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = accepte(m_socket);
            if (client < 0)
                continue;
            ++m_connexions;
            if (m_conduite != Conduite::Ferme)
                answer(client);
            close(client);
        }
    }

    // Waits, unless the test ends meanwhile.
    bool attend(int milliseconds) const
    {
        for (int waited = 0; waited < milliseconds && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_stop;
    }

    // Answers the requests of one connection as the server misbehaves.
    void answer(int client)
    {
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 1000000000\r\n\r\n";
        while (!m_stop) {
            char request[65536];
            pollfd reading{client, POLLIN, 0};
            if (poll(&reading, 1, 1000) <= 0 || read(client, request, sizeof request) <= 0)
                return;
            QByteArray reply;
            switch (m_conduite) {
            case Conduite::Charabia:
                reply = "\x01\xffpas du tout HTTP\r\n\r\n";
                break;
            case Conduite::Lent:
                if (!attend(2000))
                    return;
                reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
                break;
            case Conduite::Goutte: // one byte every 500 ms, without end
                for (qsizetype i = 0; attend(500); ++i)
                    if (write(client, ok.constData() + i % ok.size(), 1) != 1)
                        return;
                return;
            case Conduite::Cale: { // 200 bytes of an answer of a plausible length, then nothing more
                const QByteArray debut =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 1000\r\n\r\n";
                reply = debut + QByteArray(200 - debut.size(), '\x01');
                (void)!write(client, reply.constData(), static_cast<size_t>(reply.size()));
                attend(60000);
                return;
            }
            case Conduite::Redirige:
                reply = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://" + adresse() +
                        "/\r\nContent-Length: 0\r\n\r\n";
                break;
            case Conduite::RedirigeEtFerme:
                reply = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://" + adresse() +
                        "/\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
                break;
            case Conduite::Enorme: // as fast as it can be read
                repondSansFin(client, m_stop);
                return;
            default:
                reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
                break;
            }
            if (write(client, reply.constData(), static_cast<size_t>(reply.size())) <= 0)
                return;
            if (m_conduite != Conduite::Lent && m_conduite != Conduite::Redirige)
                return;
        }
    }

    Conduite m_conduite;
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_connexions = 0;
    std::thread m_thread;
};

} // namespace

Q_DECLARE_METATYPE(Conduite)

class TestSansImprimante : public QObject
{
    Q_OBJECT

private slots:
    void messageEtRienDAutre();
    void systemeQuiRepondMal_data();
    void systemeQuiRepondMal();
    void remiseSansReponse_data();
    void remiseSansReponse();
    void remiseSansNomDImprimante();
};

void TestSansImprimante::messageEtRienDAutre()
{
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    click(checkBox(*f, 3));
    const QStringList avant = etat(*f);

    CompteDialogues dialogues;
    for (int press = 0; press < 2; ++press)
        click(widget(*f, "Button1"));

    QCOMPARE(f.reports, QStringList(2, "There is no default printer currently selected."));
    QCOMPARE(dialogues.count, 0);
    QCOMPARE(etat(*f), avant);
}

void TestSansImprimante::systemeQuiRepondMal_data()
{
    QTest::addColumn<Conduite>("conduite");
    QTest::addColumn<QStringList>("messages"); // any of them, depending on when the server acts
    QTest::addColumn<int>("borne");            // ms: past the print system's bounds with a margin

    // Every wait ends at the print system's total bound at the latest: a hang turned into a message,
    // checked here with a margin of several times, which holds on a loaded machine under sanitizers.
    // How much sooner the cases that no print system shows end is for the benchmark to measure.
    const int auxBornes = 4 * static_cast<int>(toolkit::print_system::totalBound.count());
    const QString expire = "System error. Code: 110. Connection timed out.";
    const QString protocole = "System error. Code: 71. Protocol error.";
    const QString redirige = "System error. Code: 71. Protocol error: the print server redirects every request.";
    QTest::newRow("never answers") << Conduite::Muet << QStringList{expire} << auxBornes;
    QTest::newRow("closes the connection")
        << Conduite::Ferme
        << QStringList{"System error. Code: 32. Broken pipe.", "System error. Code: 104. Connection reset by peer."}
        << auxBornes;
    QTest::newRow("answers garbage") << Conduite::Charabia
                                     << QStringList{protocole, "System error. Code: 104. Connection reset by peer."}
                                     << auxBornes;
    QTest::newRow("answers an HTTP error") << Conduite::ErreurHttp << QStringList{protocole} << auxBornes;
    QTest::newRow("answers every request 2 s late") << Conduite::Lent << QStringList{protocole, expire} << auxBornes;
    QTest::newRow("trickles a byte every 500 ms") << Conduite::Goutte << QStringList{expire} << auxBornes;
    QTest::newRow("stops after 200 bytes")
        << Conduite::Cale << QStringList{expire, "System error. Code: 22. Invalid argument."} << auxBornes;
    QTest::newRow("redirects every request to itself") << Conduite::Redirige << QStringList{redirige} << auxBornes;
    QTest::newRow("redirects every request and closes")
        << Conduite::RedirigeEtFerme << QStringList{redirige} << auxBornes;
    QTest::newRow("answers without end") << Conduite::Enorme << QStringList{"System error. Code: 27. File too large."}
                                         << auxBornes;
}

void TestSansImprimante::systemeQuiRepondMal()
{
    QFETCH(Conduite, conduite);
    QFETCH(QStringList, messages);
    QFETCH(int, borne);

    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    click(checkBox(*f, 3));
    const QStringList avant = etat(*f);
    FauxServeur serveur(conduite);
    cupsSetServer(serveur.adresse().constData());

    CompteDialogues dialogues;
    QElapsedTimer montre;
    montre.start();
    click(widget(*f, "Button1"));
    const qint64 duree = montre.elapsed();
    cupsSetServer(nullptr);

    QCOMPARE(f.reports.size(), 1);
    QVERIFY2(messages.contains(f.reports.first()), qPrintable(f.reports.first()));
    QVERIFY2(duree < borne, qPrintable(QString("the window waited %1 ms").arg(duree)));
    // However the print system fails, one press meets it a few times at most: neither Qt's
    // questions nor libcups' own retries go back to it without end.
    QVERIFY2(serveur.connexions() < connexionsAuPlus, qPrintable(QString::number(serveur.connexions())));
    QCOMPARE(dialogues.count, 0);
    QCOMPARE(etat(*f), avant);
}

void TestSansImprimante::remiseSansReponse_data()
{
    systemeQuiRepondMal_data();
}

// Handing a sheet to a print system that misbehaves ends within a few seconds with its cause.
void TestSansImprimante::remiseSansReponse()
{
    QFETCH(Conduite, conduite);
    QFETCH(QStringList, messages);
    QFETCH(int, borne);
    FauxServeur serveur(conduite);
    cupsSetServer(serveur.adresse().constData());

    QString message;
    QElapsedTimer montre;
    montre.start();
    try {
        toolkit::print_system::submitPdf("KZR_PDF", "%PDF-1.4 ...", {{"copies", "1"}});
    } catch (const toolkit::HandlerError& failure) {
        message = QString::fromStdString(failure.message());
    }
    const qint64 duree = montre.elapsed();
    cupsSetServer(nullptr);
    const int connexions = serveur.connexions();

    const QString prefix = "The sheet was not printed on KZR_PDF: ";
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QVERIFY2(std::any_of(messages.begin(), messages.end(),
                         [&](const QString& m) { return m.endsWith(message.mid(prefix.size()) + "."); }),
             qPrintable(message));
    QVERIFY2(duree < borne, qPrintable(QString("the hand-over waited %1 ms").arg(duree)));
    QVERIFY2(connexions < connexionsAuPlus, qPrintable(QString::number(connexions)));
}

// A sheet that no printer was chosen for is not handed to the print system, and says so.
void TestSansImprimante::remiseSansNomDImprimante()
{
    FauxServeur serveur(Conduite::Muet);
    cupsSetServer(serveur.adresse().constData());
    QString message;
    QElapsedTimer montre;
    montre.start();
    try {
        toolkit::print_system::submitPdf("", "%PDF-1.4 ...", {});
    } catch (const toolkit::HandlerError& failure) {
        message = QString::fromStdString(failure.message());
    }
    const qint64 duree = montre.elapsed();
    cupsSetServer(nullptr);
    QCOMPARE(message, "The sheet was not printed: no printer was chosen");
    QVERIFY(duree < 100);
}

QTEST_MAIN(TestSansImprimante)
#include "test_sans_imprimante.moc"
