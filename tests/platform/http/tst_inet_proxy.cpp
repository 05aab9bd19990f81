// The HTTP component takes the proxy the environment names, as curl reads
// it: requests pass through a small proxy of the test's own, or go straight
// to the sample server when no_proxy names it.

#include "ErrorOf.h"
#include "platform/NumberedError.h"
#include "platform/http/Inet.h"

#include "ServerThread.h"
#include "TestFiles.h"
#include "TestTls.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

const char *const kVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// A proxy on 127.0.0.1 that records the request line of each request (and
// the credentials it came with) and answers it with a fixed page. It lives
// on the test's thread: the component waits in a local event loop, which
// serves it.
class RecordingProxy
{
public:
    static inline const QByteArray page = "through the proxy";

    RecordingProxy()
    {
        QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
            while (QTcpSocket *socket = m_listener.nextPendingConnection())
                serve(socket);
        });
        m_listener.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return m_listener.serverPort(); }
    const QStringList &requestLines() const { return m_requestLines; }
    const QStringList &authorizations() const { return m_authorizations; }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_pending[socket] += socket->readAll();
            if (!m_pending[socket].contains("\r\n\r\n"))
                return;
            const QByteArray head = m_pending.take(socket);
            m_requestLines.append(QString::fromLatin1(head.left(head.indexOf("\r\n"))));
            for (const QByteArray &line : head.split('\n')) {
                if (line.startsWith("Proxy-Authorization: "))
                    m_authorizations.append(QString::fromLatin1(line.mid(21).trimmed()));
            }
            if (head.startsWith("CONNECT "))
                socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            else
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_listener;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QStringList m_requestLines;
    QStringList m_authorizations;
};

// "PROXY" becomes the recording proxy's address, "SERVER" the sample
// server's, "PORT" its port (libcurl finds "localhost" and the names below
// it without asking the DNS).
QString expand(QString text, quint16 proxyPort, const QString &server)
{
    return text.replace(QStringLiteral("PROXY"), QStringLiteral("127.0.0.1:%1").arg(proxyPort))
        .replace(QStringLiteral("SERVER"), server)
        .replace(QStringLiteral("PORT"), QString::number(QUrl(server).port()));
}

using Environment = QList<QPair<QByteArray, QString>>;

} // namespace

class TestInetProxy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestTakesTheRouteTheEnvironmentNames_data();
    void requestTakesTheRouteTheEnvironmentNames();
    void httpsAddressTunnelsThroughItsProxy_data();
    void httpsAddressTunnelsThroughItsProxy();
    void httpsAddressDoesNotTakeTheHttpProxy();
    void credentialsGoToTheProxy();

private:
    void setEnvironment(const Environment &variables);

    QHash<QByteArray, QByteArray> m_saved;
    std::unique_ptr<ServerThread> m_server;
    QByteArray m_catalog;
};

void TestInetProxy::initTestCase()
{
    for (const char *name : kVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_saved.insert(name, qgetenv(name));
    }
    m_server = std::make_unique<ServerThread>();
    m_catalog = TestFiles::fileBytes(ServerThread::sampleDataRoot() + QStringLiteral("/catalog.txt"));
}

void TestInetProxy::init()
{
    setEnvironment({});
}

void TestInetProxy::cleanup()
{
    for (const char *name : kVariables) {
        if (m_saved.contains(name))
            qputenv(name, m_saved.value(name));
        else
            qunsetenv(name);
    }
}

void TestInetProxy::setEnvironment(const Environment &variables)
{
    for (const char *name : kVariables)
        qunsetenv(name);
    for (const auto &[name, value] : variables)
        qputenv(name.constData(), value.toUtf8());
}

void TestInetProxy::requestTakesTheRouteTheEnvironmentNames_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("requestLine"); // what the proxy saw; empty: nothing

    const QString invalid = QStringLiteral("http://some.invalid/x");
    QTest::newRow("http_proxy") << Environment{{"http_proxy", QStringLiteral("http://PROXY")}} << invalid
                                << QStringLiteral("GET http://some.invalid/x HTTP/1.1");
    QTest::newRow("http_proxy without a scheme") << Environment{{"http_proxy", QStringLiteral("PROXY")}} << invalid
                                                 << QStringLiteral("GET http://some.invalid/x HTTP/1.1");
    QTest::newRow("no_proxy names other hosts")
        << Environment{{"http_proxy", QStringLiteral("http://PROXY/")}, {"no_proxy", QStringLiteral("localhost,.example.org")}}
        << invalid << QStringLiteral("GET http://some.invalid/x HTTP/1.1");
    QTest::newRow("no_proxy names the server")
        << Environment{{"http_proxy", QStringLiteral("http://PROXY")}, {"no_proxy", QStringLiteral("localhost, 127.0.0.1")}}
        << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("NO_PROXY names the server")
        << Environment{{"http_proxy", QStringLiteral("http://PROXY")}, {"NO_PROXY", QStringLiteral("127.0.0.1")}}
        << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("no_proxy names every host")
        << Environment{{"http_proxy", QStringLiteral("http://PROXY")}, {"no_proxy", QStringLiteral("*")}}
        << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("only an https proxy") << Environment{{"https_proxy", QStringLiteral("http://PROXY")}}
                                         << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("HTTP_PROXY is not read") << Environment{{"HTTP_PROXY", QStringLiteral("http://PROXY")}}
                                            << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("no variable") << Environment{} << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("empty variable") << Environment{{"http_proxy", QString()}} << QStringLiteral("SERVER/catalog.txt")
                                    << QString();
    QTest::newRow("all_proxy, for any scheme") << Environment{{"all_proxy", QStringLiteral("http://PROXY")}} << invalid
                                               << QStringLiteral("GET http://some.invalid/x HTTP/1.1");

    // An entry of no_proxy names a host and every host below it.
    const QString byName = QStringLiteral("http://localhost:PORT/catalog.txt");
    const auto withNoProxy = [](const QString &list) {
        return Environment{{"http_proxy", QStringLiteral("http://PROXY")}, {"no_proxy", list}};
    };
    QTest::newRow("no_proxy: the host") << withNoProxy(QStringLiteral("localhost")) << byName << QString();
    QTest::newRow("no_proxy: a domain above") << withNoProxy(QStringLiteral("localhost"))
                                              << QStringLiteral("http://www.localhost:PORT/catalog.txt") << QString();
    QTest::newRow("no_proxy: leading dot, the domain itself") << withNoProxy(QStringLiteral(".localhost")) << byName
                                                              << QString();
    QTest::newRow("no_proxy: letter case") << withNoProxy(QStringLiteral("LocalHost")) << byName << QString();
    QTest::newRow("no_proxy: among others") << withNoProxy(QStringLiteral("a.test , localhost,b.test")) << byName
                                            << QString();
    const QString elsewhere = QStringLiteral("http://www.example.org/x");
    const QString throughProxy = QStringLiteral("GET http://www.example.org/x HTTP/1.1");
    QTest::newRow("no_proxy: same ending, other domain") << withNoProxy(QStringLiteral("ample.org")) << elsewhere
                                                         << throughProxy;
    QTest::newRow("no_proxy: a host below") << withNoProxy(QStringLiteral("sub.www.example.org")) << elsewhere
                                            << throughProxy;
    QTest::newRow("no_proxy: empty") << withNoProxy(QStringLiteral(" , ")) << elsewhere << throughProxy;
    // As curl reads it: an entry with a port names no host.
    QTest::newRow("no_proxy: an entry with a port") << withNoProxy(QStringLiteral("localhost:PORT")) << byName
                                                    << QStringLiteral("GET http://localhost:PORT/catalog.txt HTTP/1.1");
}

void TestInetProxy::requestTakesTheRouteTheEnvironmentNames()
{
    QFETCH(Environment, environment);
    QFETCH(QString, address);
    QFETCH(QString, requestLine);

    RecordingProxy proxy;
    requestLine = expand(requestLine, proxy.port(), m_server->baseUrl());
    QVERIFY(proxy.port() != 0);
    for (auto &variable : environment)
        variable.second = expand(variable.second, proxy.port(), m_server->baseUrl());
    setEnvironment(environment);
    m_server->server().clearRequestLog();

    Inet inet;
    QString answer;
    QString failure;
    const qint32 error =
        errorOf([&] { answer = inet.openUrl(expand(address, proxy.port(), m_server->baseUrl())); }, &failure);
    QVERIFY2(error == 0, qPrintable(failure));
    if (requestLine.isEmpty()) {
        QCOMPARE(answer, QString::fromUtf8(m_catalog));
        QCOMPARE(proxy.requestLines(), QStringList());
        QCOMPARE(m_server->server().requestLog(), QStringList{QStringLiteral("/catalog.txt")});
    } else {
        QCOMPARE(answer, QString::fromLatin1(RecordingProxy::page));
        QCOMPARE(proxy.requestLines(), QStringList{requestLine});
        QCOMPARE(m_server->server().requestLog(), QStringList());
    }
}

void TestInetProxy::httpsAddressTunnelsThroughItsProxy_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QStringList>("tunnelled"); // the variable of each proxy that saw the tunnel asked for

    // Each variable names a proxy of its own.
    QTest::newRow("https_proxy") << Environment{{"https_proxy", QStringLiteral("https_proxy")}}
                                 << QStringList{QStringLiteral("https_proxy")};
    QTest::newRow("HTTPS_PROXY") << Environment{{"HTTPS_PROXY", QStringLiteral("HTTPS_PROXY")}}
                                 << QStringList{QStringLiteral("HTTPS_PROXY")};
    QTest::newRow("https_proxy before HTTPS_PROXY")
        << Environment{{"https_proxy", QStringLiteral("https_proxy")}, {"HTTPS_PROXY", QStringLiteral("HTTPS_PROXY")}}
        << QStringList{QStringLiteral("https_proxy")};
}

void TestInetProxy::httpsAddressTunnelsThroughItsProxy()
{
    QFETCH(Environment, environment);
    QFETCH(QStringList, tunnelled);
    QHash<QString, std::shared_ptr<RecordingProxy>> proxies;
    for (auto &variable : environment) {
        const auto proxy = std::make_shared<RecordingProxy>();
        QVERIFY(proxy->port() != 0);
        proxies.insert(variable.second, proxy);
        variable.second = QStringLiteral("http://127.0.0.1:%1").arg(proxy->port());
    }
    setEnvironment(environment);

    // The proxy refuses the tunnel, so the request fails after asking for it.
    Inet inet;
    QCOMPARE(errorOf([&] { inet.openUrl(QStringLiteral("https://some.invalid/x")); }), ErrorNumber::InetNetworkError);
    QStringList asked;
    for (auto proxy = proxies.cbegin(); proxy != proxies.cend(); ++proxy) {
        if (!proxy.value()->requestLines().isEmpty()) {
            QCOMPARE(proxy.value()->requestLines(), QStringList{QStringLiteral("CONNECT some.invalid:443 HTTP/1.1")});
            asked << proxy.key();
        }
    }
    QCOMPARE(asked, tunnelled);
}

void TestInetProxy::httpsAddressDoesNotTakeTheHttpProxy()
{
    RecordingProxy proxy;
    QVERIFY(proxy.port() != 0);
    setEnvironment({{"http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port())}});
    ServerThread secure(ServerThread::sampleDataRoot(), ServerThread::Scheme::Https);

    Inet inet;
    inet.setTrustedAuthorities(TestTls::certificate().toPem());
    QCOMPARE(inet.openUrl(secure.baseUrl() + QStringLiteral("/catalog.txt")), QString::fromUtf8(m_catalog));
    QCOMPARE(proxy.requestLines(), QStringList());
}

void TestInetProxy::credentialsGoToTheProxy()
{
    RecordingProxy proxy;
    QVERIFY(proxy.port() != 0);
    setEnvironment({{"http_proxy", QStringLiteral("http://me:p%40ss@127.0.0.1:%1/").arg(proxy.port())}});

    Inet inet;
    QCOMPARE(inet.openUrl(QStringLiteral("http://some.invalid/x")), QString::fromLatin1(RecordingProxy::page));
    QCOMPARE(proxy.requestLines(), QStringList{QStringLiteral("GET http://some.invalid/x HTTP/1.1")});
    // "me:p@ss", the password's escape undone.
    QCOMPARE(proxy.authorizations(), QStringList{QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("me:p@ss").toBase64())});
}

QTEST_GUILESS_MAIN(TestInetProxy)
#include "tst_inet_proxy.moc"
