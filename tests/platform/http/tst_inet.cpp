/*
 * Tests the Inet HTTP client against a local ServerThread, run over plain http or https. Faults
 * set per path on that server produce error statuses, silence, slow or cut bodies, redirects,
 * interim answers and credential challenges. Before each test, init builds a new server and a new
 * client, and shrinks the client's time unit so that time-outs end quickly. Each request uses one
 * of two forms of openUrl: the text form returns a QString and can report the status, and the byte
 * form writes into a QIODevice and returns the byte count. errorOf runs a call and gives back its
 * error number (0 on success) and its description.
 */
#include "ErrorOf.h"
#include "platform/http/HttpLimits.h"
#include "platform/http/Inet.h"
#include "platform/NumberedError.h"

#include "FailingSink.h"
#include "HttpAnswer.h"
#include "ServerThread.h"
#include "TestFiles.h"
#include "TestTls.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

QByteArray sampleBytes(const QString &path)
{
    // Reads the expected bytes straight from the server's sample folder, so each comparison is
    // against the file the server serves.
    return TestFiles::fileBytes(ServerThread::sampleDataRoot() + path);
}

// "127.0.0.1:PORT", as the component's error descriptions name a server.
QString hostOf(const ServerThread &server)
{
    return QUrl(server.baseUrl()).authority();
}

// A device that fails every write, like a full disk.
class FullDevice : public QIODevice
{
public:
    // The device opens itself write-only, so a test can pass it to the byte form of openUrl
    // without opening it first.
    FullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Each write reports -1 and sets an error string; writeFailure expects that string to appear
    // at the end of the client's error description.
    qint64 writeData(const char *, qint64) override
    {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

} // namespace

class TestInet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void textAndBytes();
    void errorPageArrivesAsText();
    void bytesWithErrorStatusCountAsEmpty_data();
    void bytesWithErrorStatusCountAsEmpty();
    void sinkThatFailsEndsTheFetch_data();
    void sinkThatFailsEndsTheFetch();
    void emptyAnswer();
    void silentServerTimesOut();
    void endlessBodyTimesOut_data();
    void endlessBodyTimesOut();
    void fetchWhileAnotherWaitsIsRefused();
    void cancelEndsTheWaitingFetch();
    void redirectIsFollowed();
    void redirectFromHttpsToHttpIsRefused();
    void requestsShareOneConnection();
    void httpsAddressIsFetched();
    void untrustedCertificateIsRefused();
    void addressLibcurlRefusesFailsAtOnce();
    void requestOfTheOtherKindIsRefused();
    void trustedAuthoritiesReplaceTheSystems_data();
    void trustedAuthoritiesReplaceTheSystems();
    void invalidAddresses_data();
    void invalidAddresses();
    void refusedConnection();
    void connectionLostMidBody();
    void writeFailure();
    void interimAnswerIsPassedOver_data();
    void interimAnswerIsPassedOver();
    void endlessInterimAnswersFail();
    void credentialsStayWithTheirServer_data();
    void credentialsStayWithTheirServer();

private:
    // Both members are replaced in init before every test, so faults set on the server and
    // settings made on the client never carry over to the next test.
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<Inet> m_inet;
};

void TestInet::init()
{
    m_server = std::make_unique<ServerThread>();
    m_inet = std::make_unique<Inet>();
    // A hundredth of the program's second: the low-speed window is 300 ms.
    m_inet->setTimeUnit(10ms);
    // The same time-out that silentServerTimesOut restores before its final fetch.
    m_inet->setRequestTimeout(5000);
}

void TestInet::textAndBytes()
{
    int status = 0;
    // The status pointer is optional: the second text fetch below leaves it out.
    const QString catalog = m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt"), &status);
    QCOMPARE(catalog, QString::fromUtf8(sampleBytes(QStringLiteral("/catalog.txt"))));
    QCOMPARE(status, 200);

    const QString description = m_inet->openUrl(
        m_server->baseUrl() + QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101"));
    QCOMPARE(description, QString::fromUtf8(sampleBytes(QStringLiteral("/maps/desc/101.xml"))));
    // The answer holds a non-ASCII name, so this checks that the text form decodes the body as
    // UTF-8.
    QVERIFY(description.contains(QString::fromUtf8("Zürich")));

    QBuffer image;
    image.open(QIODevice::WriteOnly);
    // The byte form returns the number of bytes it wrote into the sink, compared here against the
    // size of the file.
    const qint64 written = m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/maps/image/zurich-1850.jpg"), image);
    const QByteArray expected = sampleBytes(QStringLiteral("/maps/image/zurich-1850.jpg"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written, qint64(expected.size()));
    QCOMPARE(image.data(), expected);
    // After a fetch that succeeds, the component reports that nothing is under way.
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::errorPageArrivesAsText()
{
    // An error status does not make the text form fail: the server's 404 page comes back as the
    // result.
    const QString page = m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/no/such/file.txt"));
    QVERIFY(page.contains(QStringLiteral("404 Not Found")));
}

void TestInet::bytesWithErrorStatusCountAsEmpty_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("bad request") << 400;
    QTest::newRow("unauthorized") << 401;
    QTest::newRow("not found") << 404;
    QTest::newRow("too many requests") << 429;
    QTest::newRow("server error") << 500;
    QTest::newRow("unavailable") << 503;
}

void TestInet::bytesWithErrorStatusCountAsEmpty()
{
    QFETCH(int, status);
    const QString path = QStringLiteral("/maps/image/zurich-1850.jpg");
    m_server->server().setFault(path, Fault::httpStatus(status));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // With an error status, the byte form writes nothing and returns 0, for every status in the
    // data rows.
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + path, sink), qint64(0));
    QCOMPARE(sink.data(), QByteArray());
    // As text, the same answer is its error page, and its status is told.
    int answered = 0;
    QVERIFY(!m_inet->openUrl(m_server->baseUrl() + path, &answered).isEmpty());
    QCOMPARE(answered, status);
}

void TestInet::sinkThatFailsEndsTheFetch_data()
{
    // The rows test three positions: a refusal at the very first write, one inside the first read,
    // and one at the last byte. The body is 1048576 bytes, so the row with a limit of 1048575
    // accepts everything except the final byte.
    QTest::addColumn<qint64>("limit"); // bytes the sink takes before it fails

    QTest::newRow("at the first byte") << qint64(0);
    QTest::newRow("within the first chunk") << qint64(1000);
    QTest::newRow("after several chunks") << qint64(600000);
    QTest::newRow("at the last byte") << qint64(1048575);
}

void TestInet::sinkThatFailsEndsTheFetch()
{
    QFETCH(qint64, limit);
    // A body of 1 MiB, many times what one read of the reply brings.
    QByteArray body;
    // Byte i is (7·i + i/4096) mod 256. Byte 0 is 0 and byte 4096 is (28672 + 1) mod 256 = 1, so
    // the pattern does not simply repeat every 256 bytes, and body.left(limit) can show data that
    // is out of place.
    for (int i = 0; i < 1048576; ++i)
        body.append(char((i * 7 + i / 4096) % 256));
    const QString path = QStringLiteral("/big.bin");
    m_server->server().setFault(path, Fault::body(body, "application/octet-stream"));

    FailingSink sink(limit);
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + path, sink); }), ErrorNumber::InetWriteFailed);
    // The sink holds the start of the body up to where it failed, and the
    // failed write was the last one tried.
    QCOMPARE(sink.accepted(), body.left(limit));
    // Exactly one refused write shows that the client stopped writing at the first failure and did
    // not retry.
    QCOMPARE(sink.refusedWrites(), 1);
    QVERIFY(!m_inet->stillExecuting());
    // The component is free for the next request.
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt")),
             QString::fromUtf8(sampleBytes(QStringLiteral("/catalog.txt"))));
}

void TestInet::emptyAnswer()
{
    // The server sends an empty body. The text form then returns a null QString, and the byte form
    // returns 0.
    m_server->server().setFault(QStringLiteral("/catalog.txt"), Fault::emptyBody());
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt")), QString());
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt"), sink), qint64(0));
}

void TestInet::silentServerTimesOut()
{
    // Without the lower time-out set below, a delay of 600000 would far outlast the test.
    m_server->server().setFault(QStringLiteral("/catalog.txt"), Fault::delay(600000));
    m_inet->setRequestTimeout(30);
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt")); }, &description),
             ErrorNumber::InetTimeout);
    // The description gives the number passed to setRequestTimeout and calls it seconds.
    QCOMPARE(description, QStringLiteral("The request to %1 timed out: nothing arrived for 30 seconds")
                              .arg(hostOf(*m_server)));
    QVERIFY(!m_inet->stillExecuting());
    // The component is usable again, with the time-out still in force.
    QCOMPARE(m_inet->requestTimeout(), 30);
    // Usable again; with room for a slow machine, where 30 ms may pass before
    // a good answer arrives.
    m_inet->setRequestTimeout(5000);
    QVERIFY(!m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/favorites.txt")).isEmpty());
}

void TestInet::endlessBodyTimesOut_data()
{
    QTest::addColumn<bool>("asBytes");
    QTest::addColumn<int>("unitMs");
    QTest::addColumn<int>("windowUnits"); // of the low-speed rule
    // The first two rows run at the shortened 10 ms unit, with the window in force by default, so
    // the only difference between them is which form of openUrl is used.
    QTest::newRow("text") << false << 10 << HttpLimits::LowSpeedWindowUnits;
    QTest::newRow("bytes") << true << 10 << HttpLimits::LowSpeedWindowUnits;
    // The program's own unit, where the floor is 1 KiB a second; a window
    // of 2 seconds rather than 30, so that the row takes seconds.
    QTest::newRow("bytes, at the program's own unit") << true << 1000 << 2;
}

void TestInet::endlessBodyTimesOut()
{
    QFETCH(bool, asBytes);
    QFETCH(int, unitMs);
    QFETCH(int, windowUnits);
    // One byte every 5 ms, 200 bytes a second: never silent for the
    // time-out, always below the floor.
    const QString path = QStringLiteral("/maps/image/zurich-1850.jpg");
    // The trickle of 200 bytes a second goes on sending, so only the floor of 1 KiB a second can
    // end the fetch.
    m_server->server().setFault(path, Fault::slowBody());
    m_inet->setTimeUnit(std::chrono::milliseconds(unitMs));
    m_inet->setLowSpeedWindow(windowUnits);
    // A time-out of 600 set with setRequestTimeout is much longer than the low-speed window, so
    // the timeout error in this test comes from the floor and not from silence.
    m_inet->setRequestTimeout(600);
    // A rule that does not hold would let the trickle run for ever.
    QTimer guard;
    guard.setSingleShot(true);
    // If the guard fires, the fetch ends as CancelledRequest and not as InetTimeout, so a rule
    // that does not hold fails the QCOMPARE below and does not hang the test.
    connect(&guard, &QTimer::timeout, this, [this] { m_inet->cancel(); });
    guard.start(std::chrono::minutes(1));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString description;
    QCOMPARE(errorOf([&] {
                 if (asBytes)
                     m_inet->openUrl(m_server->baseUrl() + path, sink);
                 else
                     m_inet->openUrl(m_server->baseUrl() + path);
             }, &description),
             ErrorNumber::InetTimeout);
    QCOMPARE(description, QStringLiteral("The request to %1 timed out: less than 1 KiB a second arrived for %2 seconds")
                              .arg(hostOf(*m_server))
                              .arg(windowUnits));
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::fetchWhileAnotherWaitsIsRefused()
{
    m_server->server().setFault(QStringLiteral("/catalog.txt"), Fault::delay(600000));
    bool handlerRan = false;
    bool busyWhileWaiting = false;
    qint32 secondError = 0;
    QString secondDescription;
    // An event handler that runs while the first fetch waits, as a button would.
    QTimer::singleShot(0, this, [&] {
        handlerRan = true;
        busyWhileWaiting = m_inet->stillExecuting();
        secondError = errorOf([&] { m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/favorites.txt")); },
                              &secondDescription);
        // Cancelling from inside the handler is what ends the outer fetch. The server's delay of
        // 600000 would otherwise keep it waiting.
        m_inet->cancel();
    });
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt")); }),
             CancelledRequest);
    QVERIFY(handlerRan);
    QVERIFY(busyWhileWaiting);
    QCOMPARE(secondError, ErrorNumber::InetStillExecuting);
    QCOMPARE(secondDescription, QStringLiteral("Still executing last request"));
}

void TestInet::cancelEndsTheWaitingFetch()
{
    // Cancel frees the component at once: a handler may cancel and fetch
    // again while the cancelled fetch is still unwinding.
    m_server->server().setFault(QStringLiteral("/catalog.txt"), Fault::delay(600000));
    QString retried;
    // The handler runs inside the wait of the first fetch, so this retry is nested in it. The
    // retry completes before the cancelled fetch returns its error.
    QTimer::singleShot(0, this, [&] {
        m_inet->cancel();
        retried = m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/favorites.txt"));
    });
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt")); }, &description),
             CancelledRequest);
    QCOMPARE(description, QStringLiteral("The request to %1 was cancelled").arg(hostOf(*m_server)));
    QCOMPARE(retried, QString::fromUtf8(sampleBytes(QStringLiteral("/favorites.txt"))));
    m_inet->cancel(); // nothing under way: no effect
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::redirectIsFollowed()
{
    m_server->server().setFault(QStringLiteral("/moved/catalog.txt"), Fault::redirect(QStringLiteral("/catalog.txt")));
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/moved/catalog.txt")),
             QString::fromUtf8(sampleBytes(QStringLiteral("/catalog.txt"))));
}

void TestInet::redirectFromHttpsToHttpIsRefused()
{
    // An answer asked for over https never comes back over plain http.
    ServerThread secure(ServerThread::sampleDataRoot(), ServerThread::Scheme::Https);
    const QString target = m_server->baseUrl() + QStringLiteral("/catalog.txt");
    secure.server().setFault(QStringLiteral("/moved"), Fault::redirect(target));
    // The log is cleared so that any request reaching the plain server during this test would show
    // up in the empty-list check at the end.
    m_server->server().clearRequestLog();
    m_inet->setTrustedAuthorities(TestTls::certificate().toPem());
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(secure.baseUrl() + QStringLiteral("/moved")); }, &description),
             ErrorNumber::InetNetworkError);
    QCOMPARE(description, QStringLiteral("The request to %1 failed: its redirect to %2 is not followed")
                              .arg(QUrl(secure.baseUrl()).authority(), target));
    // An empty log shows that the refusal happened before any request to the http address of the
    // redirect.
    QCOMPARE(m_server->server().requestLog(), QStringList());
}

void TestInet::requestsShareOneConnection()
{
    const qint64 before = m_server->server().connectionCount();
    // The loop alternates byte and text fetches, 50 in total. A growth of exactly one in the
    // server's connection count shows that both forms reuse a single connection.
    for (int i = 0; i < 25; ++i) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/maps/thumbs/zurich-1850.png"), sink);
        m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt"));
    }
    QCOMPARE(m_server->server().connectionCount() - before, qint64(1));
}

void TestInet::httpsAddressIsFetched()
{
    // A local self-signed certificate that the client is told to trust.
    ServerThread secure(ServerThread::sampleDataRoot(), ServerThread::Scheme::Https);
    QVERIFY(secure.baseUrl().startsWith(QStringLiteral("https://")));
    // The server's own certificate is installed as the only authority trusted for this fetch.
    m_inet->setTrustedAuthorities(TestTls::certificate().toPem());
    const QString catalog = m_inet->openUrl(secure.baseUrl() + QStringLiteral("/catalog.txt"));
    QCOMPARE(catalog, QString::fromUtf8(sampleBytes(QStringLiteral("/catalog.txt"))));
}

void TestInet::untrustedCertificateIsRefused()
{
    ServerThread secure(ServerThread::sampleDataRoot(), ServerThread::Scheme::Https);
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(secure.baseUrl() + QStringLiteral("/catalog.txt")); }, &description),
             ErrorNumber::InetNetworkError);
    // libcurl's own reason follows, without the full stop the callers' texts follow.
    const QString prefix = QStringLiteral("The request to %1 failed: ").arg(QUrl(secure.baseUrl()).authority());
    // Only the prefix is fixed. The reason that follows comes from libcurl and must not be empty.
    QVERIFY2(description.startsWith(prefix) && description.size() > prefix.size(), qPrintable(description));
    QVERIFY2(!description.endsWith(u'.'), qPrintable(description));
}

void TestInet::addressLibcurlRefusesFailsAtOnce()
{
    // libcurl takes no address beyond 8 MB: the request is never made, and
    // says so, rather than run without its address.
    const QString address = m_server->baseUrl() + u'/' + QString(9 * 1024 * 1024, u'a');
    m_server->server().clearRequestLog();
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(address); }, &description), ErrorNumber::InetNetworkError);
    QCOMPARE(description, QStringLiteral("The request to %1 could not be made: A libcurl function was given a bad argument")
                              .arg(hostOf(*m_server)));
    // No request reached the server, so the failure came before any connection was made.
    QCOMPARE(m_server->server().requestLog(), QStringList());
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::requestOfTheOtherKindIsRefused()
{
    // A byte request fetched as text would have no sink for its answer, a
    // text request fetched into a sink no text: neither is made.
    const QString address = m_server->baseUrl() + QStringLiteral("/catalog.txt");
    m_server->server().clearRequestLog();
    // The request is built with designated initializers. A mismatch between the kind of request
    // and the method called fails with InvalidProcedureCall before anything is sent.
    QCOMPARE(errorOf([&] { m_inet->fetchText({.address = address, .kind = AnswerKind::Bytes}); }),
             ErrorNumber::InvalidProcedureCall);
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    QCOMPARE(errorOf([&] { m_inet->fetchBytes({.address = address, .kind = AnswerKind::Text}, sink); }),
             ErrorNumber::InvalidProcedureCall);
    // The sink stays empty, and the server log shows that neither request went out.
    QCOMPARE(sink.size(), 0);
    QCOMPARE(m_server->server().requestLog(), QStringList());
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::trustedAuthoritiesReplaceTheSystems_data()
{
    QTest::addColumn<bool>("signerTrusted");
    QTest::newRow("another authority only") << false;
    QTest::newRow("the signer among others") << true;
}

void TestInet::trustedAuthoritiesReplaceTheSystems()
{
    // The authorities given are the only ones: a server signed by none of
    // them is refused, whatever the system trusts.
    QFETCH(bool, signerTrusted);
    ServerThread secure(ServerThread::sampleDataRoot(), ServerThread::Scheme::Https);
    // The certificates are joined PEM to PEM into one bundle. In the first row, that bundle does
    // not hold the certificate of the test server.
    QByteArray authorities = TestTls::otherAuthority().toPem();
    if (signerTrusted)
        authorities += TestTls::certificate().toPem();
    m_inet->setTrustedAuthorities(authorities);
    QString description;
    const qint32 error = errorOf([&] { m_inet->openUrl(secure.baseUrl() + QStringLiteral("/catalog.txt")); }, &description);
    if (signerTrusted) {
        // With the signer in the bundle, the fetch must succeed, and the description is printed
        // only if it does not.
        QVERIFY2(error == 0, qPrintable(description));
    } else {
        QCOMPARE(error, ErrorNumber::InetNetworkError);
        // The system's own authorities are not consulted, so the self-signed certificate is
        // refused even though another authority is configured.
        QCOMPARE(description, QStringLiteral("The request to %1 failed: SSL certificate problem: self-signed certificate")
                                  .arg(QUrl(secure.baseUrl()).authority()));
    }
}

void TestInet::invalidAddresses_data()
{
    QTest::addColumn<QString>("address");
    // The rows cover an empty string, a missing scheme, a missing host, schemes other than http
    // and https, a port above 65535 and a blank host.
    QTest::newRow("empty") << "";
    QTest::newRow("no scheme") << "server.example/cgi-bin/getfavorites.exe";
    QTest::newRow("scheme only") << "http://";
    QTest::newRow("another scheme") << "ftp://server.example/catalog.txt";
    QTest::newRow("file scheme") << "file:///etc/passwd";
    QTest::newRow("bad port") << "http://server.example:99999/x";
    QTest::newRow("blank host") << "http:// /x";
}

void TestInet::invalidAddresses()
{
    QFETCH(QString, address);
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(address); }, &description), ErrorNumber::InetInvalidUrl);
    // The description quotes the address exactly as it was given, even when the address is empty.
    QCOMPARE(description, QStringLiteral("\"%1\" is not a valid http:// or https:// address").arg(address));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // The byte form rejects the same addresses in the same way.
    QCOMPARE(errorOf([&] { m_inet->openUrl(address, sink); }), ErrorNumber::InetInvalidUrl);
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::refusedConnection()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    // The port was just bound and then closed, so a connection to it is expected to be refused.
    probe.close();
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(QStringLiteral("http://127.0.0.1:%1/catalog.txt").arg(closedPort)); },
                     &description),
             ErrorNumber::InetCannotConnect);
    QCOMPARE(description, QStringLiteral("Could not connect to 127.0.0.1:%1: the connection was refused").arg(closedPort));
}

void TestInet::connectionLostMidBody()
{
    const QString path = QStringLiteral("/maps/image/zurich-1850.jpg");
    m_server->server().setFault(path, Fault::closeMidBody());
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + path, sink); }, &description),
             ErrorNumber::InetConnectionLost);
    QCOMPARE(description, QStringLiteral("The connection to %1 was closed before the answer was complete")
                              .arg(hostOf(*m_server)));
    // The text form reports the same error for the same cut-off answer.
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + path); }), ErrorNumber::InetConnectionLost);
}

void TestInet::writeFailure()
{
    FullDevice full;
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt"), full); },
                     &description),
             ErrorNumber::InetWriteFailed);
    // The description ends with the error string of the sink device.
    QCOMPARE(description, QStringLiteral("The answer from %1 could not be written: No space left on device")
                              .arg(hostOf(*m_server)));
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::interimAnswerIsPassedOver_data()
{
    QTest::addColumn<bool>("asBytes");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<bool>("secure");
    QTest::newRow("text") << false << false << false;
    QTest::newRow("bytes") << true << false << false;
    // The redirect row adds a hop before the answer that carries the interim answer.
    QTest::newRow("bytes, after a redirect") << true << true << false;
    // The last row places the interim answer after the TLS handshake and not on a plain socket.
    QTest::newRow("text over https") << false << false << true;
}

void TestInet::interimAnswerIsPassedOver()
{
    // "103 Early Hints" before the answer: the answer counts.
    QFETCH(bool, asBytes);
    QFETCH(bool, redirected);
    QFETCH(bool, secure);
    std::unique_ptr<ServerThread> secureServer;
    if (secure) {
        secureServer = std::make_unique<ServerThread>(ServerThread::sampleDataRoot(), ServerThread::Scheme::Https);
        // The authority is set only for the https row. The other rows use the plain server that
        // init created.
        m_inet->setTrustedAuthorities(TestTls::certificate().toPem());
    }
    ServerThread &server = secure ? *secureServer : *m_server;
    const QString path = asBytes ? QStringLiteral("/maps/image/zurich-1850.jpg") : QStringLiteral("/catalog.txt");
    server.server().setFault(path, Fault::earlyHints());
    QString address = server.baseUrl() + path;
    if (redirected) {
        server.server().setFault(QStringLiteral("/moved"), Fault::redirect(path));
        address = server.baseUrl() + QStringLiteral("/moved");
    }

    const quint64 before = m_inet->requestCount();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    int status = 0;
    QString text;
    qint64 written = 0;
    QString failure;
    const qint32 error = errorOf([&] {
        if (asBytes)
            written = m_inet->openUrl(address, sink);
        else
            text = m_inet->openUrl(address, &status);
    }, &failure);
    QVERIFY2(error == 0, qPrintable(failure));
    if (asBytes) {
        QCOMPARE(written, qint64(sampleBytes(path).size()));
        QCOMPARE(sink.data(), sampleBytes(path));
    } else {
        QCOMPARE(text, QString::fromUtf8(sampleBytes(path)));
        QCOMPARE(status, 200);
    }
    // The interim answer, and in the redirect row the redirect as well, still count as a single
    // request in requestCount.
    QCOMPARE(m_inet->requestCount() - before, quint64(1));
    QVERIFY(!m_inet->stillExecuting());
    // Nothing of the interim answer is left on the connection: the next
    // request gets its own answer.
    server.server().clearFaults();
    // Once the faults are cleared, the next fetch on the same connection must get its own body and
    // not leftover bytes from the interim answer.
    QCOMPARE(m_inet->openUrl(server.baseUrl() + QStringLiteral("/favorites.txt")),
             QString::fromUtf8(sampleBytes(QStringLiteral("/favorites.txt"))));
}

void TestInet::endlessInterimAnswersFail()
{
    m_server->server().setFault(QStringLiteral("/catalog.txt"), Fault::endlessHints());
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + QStringLiteral("/catalog.txt")); }, &description),
             ErrorNumber::InetTooLarge);
    // The description names all three header limits together. An endless run of interim answers
    // ends on one of them, and the test checks only that the limit error is raised.
    QCOMPARE(description, QStringLiteral("The headers of the answer from %1 are too large (more than 256 KiB, "
                                         "100 lines or 100 KiB in a line)")
                              .arg(hostOf(*m_server)));
    QVERIFY(!m_inet->stillExecuting());
}

void TestInet::credentialsStayWithTheirServer_data()
{
    QTest::addColumn<QString>("otherHost"); // empty: no redirect
    QTest::addColumn<int>("status");
    QTest::newRow("their own server, which asks for them") << QString() << 200;
    QTest::newRow("redirected to another port") << QStringLiteral("127.0.0.1") << 401;
    QTest::newRow("redirected to another host name") << QStringLiteral("localhost") << 401;
}

void TestInet::credentialsStayWithTheirServer()
{
    // The server URL carries credentials; the server that the answer is
    // redirected to asks for credentials too, and gets none.
    QFETCH(QString, otherHost);
    QFETCH(int, status);
    ServerThread other;
    // Both servers ask for credentials. The credentials in the address therefore decide the answer
    // of whichever server handles the final request.
    other.server().setFault(QStringLiteral("/catalog.txt"), Fault::challenge());
    m_server->server().setFault(QStringLiteral("/catalog.txt"), Fault::challenge());
    QString path = QStringLiteral("/catalog.txt");
    if (!otherHost.isEmpty()) {
        path = QStringLiteral("/moved");
        m_server->server().setFault(path, Fault::redirect(QStringLiteral("http://%1:%2/catalog.txt")
                                                              .arg(otherHost)
                                                              .arg(QUrl(other.baseUrl()).port())));
    }
    QUrl address(m_server->baseUrl() + path);
    address.setUserName(QStringLiteral("user"));
    address.setPassword(QStringLiteral("secret"));
    int answered = 0;
    // The status reported is the status of the final answer after any redirect, so a refused
    // credential shows up as 401 here.
    const QString text = m_inet->openUrl(address.toString(), &answered);
    QCOMPARE(answered, status);
    if (status == 200)
        QCOMPARE(text, QString::fromUtf8(sampleBytes(QStringLiteral("/catalog.txt"))));
    else // the other server's own page
        QCOMPARE(text, QString::fromUtf8(HttpAnswer::errorPage(401).body));
}

QTEST_GUILESS_MAIN(TestInet)
#include "tst_inet.moc"
