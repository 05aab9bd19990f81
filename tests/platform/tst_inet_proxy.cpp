// The HTTP component takes the proxy the environment names: requests pass
// through a small proxy of the test's own, or go straight to the sample
// server when no_proxy names it.

#include "ErrorOf.h"
#include "platform/EnvironmentProxy.h"
#include "platform/Inet.h"
#include "platform/NumberedError.h"

#include "ServerThread.h"
#include "TestFiles.h"

#include <QHash>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

const char *const kVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"};

// A proxy on 127.0.0.1 that records the request line of each request and
// answers it with a fixed page. It lives on the test's thread: the component
// waits in a local event loop, which serves it.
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
};

// "PROXY" becomes the recording proxy's address, "SERVER" the sample server's.
QString expand(QString text, quint16 proxyPort, const QString &server)
{
    return text.replace(QStringLiteral("PROXY"), QStringLiteral("127.0.0.1:%1").arg(proxyPort))
        .replace(QStringLiteral("SERVER"), server);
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
    void proxyForAnAddress_data();
    void proxyForAnAddress();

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
        << Environment{{"http_proxy", QStringLiteral("http://PROXY")}, {"NO_PROXY", QStringLiteral("127.0.0.1:80")}}
        << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("no_proxy names every host")
        << Environment{{"http_proxy", QStringLiteral("http://PROXY")}, {"no_proxy", QStringLiteral("*")}}
        << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("only an https proxy") << Environment{{"https_proxy", QStringLiteral("http://PROXY")}}
                                         << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("HTTP_PROXY is not read") << Environment{{"HTTP_PROXY", QStringLiteral("http://PROXY")}}
                                            << QStringLiteral("SERVER/catalog.txt") << QString();
    QTest::newRow("no variable") << Environment{} << QStringLiteral("SERVER/catalog.txt") << QString();
}

void TestInetProxy::requestTakesTheRouteTheEnvironmentNames()
{
    QFETCH(Environment, environment);
    QFETCH(QString, address);
    QFETCH(QString, requestLine);

    RecordingProxy proxy;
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
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("https_proxy") << QByteArray("https_proxy");
    QTest::newRow("HTTPS_PROXY") << QByteArray("HTTPS_PROXY");
}

void TestInetProxy::httpsAddressTunnelsThroughItsProxy()
{
    QFETCH(QByteArray, variable);
    RecordingProxy proxy;
    QVERIFY(proxy.port() != 0);
    setEnvironment({{variable, QStringLiteral("http://127.0.0.1:%1").arg(proxy.port())}});

    // The proxy refuses the tunnel, so the request fails after asking for it.
    Inet inet;
    QCOMPARE(errorOf([&] { inet.openUrl(QStringLiteral("https://some.invalid/x")); }), ErrorNumber::InetNetworkError);
    QCOMPARE(proxy.requestLines(), QStringList{QStringLiteral("CONNECT some.invalid:443 HTTP/1.1")});
}

void TestInetProxy::proxyForAnAddress_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("proxy"); // "host:port user password", empty: none

    const QString http = QStringLiteral("http://www.example.org/x");
    const Environment proxied{{"http_proxy", QStringLiteral("http://proxy.test:3128")}};
    const auto withNoProxy = [&](const QString &list) {
        return Environment{proxied.first(), {"no_proxy", list}};
    };
    QTest::newRow("port given") << proxied << http << QStringLiteral("proxy.test:3128  ");
    QTest::newRow("no port: 1080") << Environment{{"http_proxy", QStringLiteral("proxy.test")}} << http
                                   << QStringLiteral("proxy.test:1080  ");
    QTest::newRow("credentials") << Environment{{"http_proxy", QStringLiteral("http://me:p%40ss@proxy.test:8080/")}}
                                 << http << QStringLiteral("proxy.test:8080 me p@ss");
    QTest::newRow("https_proxy before HTTPS_PROXY")
        << Environment{{"https_proxy", QStringLiteral("one.test:1")}, {"HTTPS_PROXY", QStringLiteral("two.test:2")}}
        << QStringLiteral("https://www.example.org/") << QStringLiteral("one.test:1  ");
    QTest::newRow("http proxy is not for https") << proxied << QStringLiteral("https://www.example.org/") << QString();
    QTest::newRow("socks proxy is not supported")
        << Environment{{"http_proxy", QStringLiteral("socks5://proxy.test:1080")}} << http << QString();
    QTest::newRow("empty variable") << Environment{{"http_proxy", QString()}} << http << QString();
    QTest::newRow("no_proxy: the host") << withNoProxy(QStringLiteral("www.example.org")) << http << QString();
    QTest::newRow("no_proxy: a domain above") << withNoProxy(QStringLiteral("example.org")) << http << QString();
    QTest::newRow("no_proxy: leading dot") << withNoProxy(QStringLiteral(".example.org")) << http << QString();
    QTest::newRow("no_proxy: leading dot, the domain itself")
        << withNoProxy(QStringLiteral(".example.org")) << QStringLiteral("http://example.org/") << QString();
    QTest::newRow("no_proxy: with a port") << withNoProxy(QStringLiteral("example.org:8080")) << http << QString();
    QTest::newRow("no_proxy: letter case") << withNoProxy(QStringLiteral("EXAMPLE.Org")) << http << QString();
    QTest::newRow("no_proxy: among others") << withNoProxy(QStringLiteral("a.test , example.org,b.test")) << http
                                            << QString();
    QTest::newRow("no_proxy: v6 address") << withNoProxy(QStringLiteral("[::1]:80")) << QStringLiteral("http://[::1]/")
                                          << QString();
    QTest::newRow("no_proxy: same ending, other domain")
        << withNoProxy(QStringLiteral("ample.org")) << http << QStringLiteral("proxy.test:3128  ");
    QTest::newRow("no_proxy: a host below") << withNoProxy(QStringLiteral("sub.www.example.org")) << http
                                            << QStringLiteral("proxy.test:3128  ");
    QTest::newRow("no_proxy: empty") << withNoProxy(QStringLiteral(" , ")) << http << QStringLiteral("proxy.test:3128  ");
}

void TestInetProxy::proxyForAnAddress()
{
    QFETCH(Environment, environment);
    QFETCH(QString, address);
    QFETCH(QString, proxy);
    setEnvironment(environment);

    EnvironmentProxy factory;
    const QList<QNetworkProxy> proxies = factory.queryProxy(QNetworkProxyQuery(QUrl(address)));
    QCOMPARE(proxies.size(), 1);
    const QNetworkProxy &chosen = proxies.first();
    if (proxy.isEmpty()) {
        QCOMPARE(chosen.type(), QNetworkProxy::NoProxy);
        return;
    }
    QCOMPARE(chosen.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(QStringLiteral("%1:%2 %3 %4").arg(chosen.hostName()).arg(chosen.port()).arg(chosen.user(), chosen.password()),
             proxy);
}

QTEST_GUILESS_MAIN(TestInetProxy)
#include "tst_inet_proxy.moc"
