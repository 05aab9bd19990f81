// Addresses made of the server URL and a path the server sent: joined as
// they always were, and refused when the path makes them name another
// scheme, host or port.

#include "ErrorOf.h"
#include "platform/NumberedError.h"
#include "platform/ServerAddress.h"

#include <QTest>

class TestServerAddress : public QObject
{
    Q_OBJECT
private slots:
    void pathsOnTheServerAreKept_data();
    void pathsOnTheServerAreKept();
    void pathsLeadingAwayAreRefused_data();
    void pathsLeadingAwayAreRefused();
};

void TestServerAddress::pathsOnTheServerAreKept_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");

    QTest::newRow("configuration") << "http://127.0.0.1:8080" << "/maps/index/etc/config.txt"
                                   << "http://127.0.0.1:8080/maps/index/etc/config.txt";
    QTest::newRow("server URL with a trailing slash") << "http://127.0.0.1:8080/" << "/maps/thumbs/1.png"
                                                      << "http://127.0.0.1:8080//maps/thumbs/1.png";
    QTest::newRow("server URL with a path") << "https://Server.Example/vellora" << "/maps/image/1.jpg"
                                            << "https://Server.Example/vellora/maps/image/1.jpg";
    QTest::newRow("server URL with credentials") << "http://user:secret@127.0.0.1:8080" << "/maps/image/1.jpg"
                                                 << "http://user:secret@127.0.0.1:8080/maps/image/1.jpg";
    QTest::newRow("at sign after the alias") << "http://127.0.0.1:8080" << "/maps/image/a@b.jpg"
                                             << "http://127.0.0.1:8080/maps/image/a@b.jpg";
    QTest::newRow("description query") << "http://127.0.0.1:8080"
                                       << "/cgi-bin/desc.exe?QELPROOT=@other:80&QELPSHOWHIDE=yes&QELPPTR=1"
                                       << "http://127.0.0.1:8080/cgi-bin/desc.exe?QELPROOT=@other:80&QELPSHOWHIDE=yes&QELPPTR=1";
    // No server to keep: the HTTP component judges the address alone.
    QTest::newRow("no server URL") << "" << "/maps/image/1.jpg" << "/maps/image/1.jpg";
}

void TestServerAddress::pathsOnTheServerAreKept()
{
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, address);
    const QString joined = ServerAddress::join(server, path);
    QCOMPARE(joined, address);
    QString kept;
    QCOMPARE(errorOf([&] { kept = ServerAddress::onServer(joined, server); }), 0);
    QCOMPARE(kept, address);
}

void TestServerAddress::pathsLeadingAwayAreRefused_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");

    QTest::newRow("alias with an at sign") << "http://127.0.0.1:8080" << "@localhost:8080/index/etc/config.txt"
                                           << "The address http://localhost:8080/index/etc/config.txt does not lead "
                                              "to the server 127.0.0.1:8080";
    QTest::newRow("another port") << "http://127.0.0.1:8080" << "@127.0.0.1:9090/maps/image/1.jpg"
                                  << "The address http://127.0.0.1:9090/maps/image/1.jpg does not lead to the "
                                     "server 127.0.0.1:8080";
    QTest::newRow("the default port of the server") << "http://server.example" << "@server.example:8080/x.png"
                                                    << "The address http://server.example:8080/x.png does not lead "
                                                       "to the server server.example";
    QTest::newRow("a longer host name") << "http://server.example" << ".attacker.example/maps/image/1.jpg"
                                        << "The address http://server.example.attacker.example/maps/image/1.jpg "
                                           "does not lead to the server server.example";
    // The credentials of the server URL are not shown.
    QTest::newRow("server URL with credentials") << "http://user:secret@127.0.0.1:8080" << "@localhost:8080/x.png"
                                                 << "The address http://127.0.0.1:8080@localhost:8080/x.png does not "
                                                    "lead to the server 127.0.0.1:8080";
    QTest::newRow("no valid address") << "http://127.0.0.1:8080" << ":99999/x.png"
                                      << "The address http://127.0.0.1:8080:99999/x.png does not lead to the server "
                                         "127.0.0.1:8080";
}

void TestServerAddress::pathsLeadingAwayAreRefused()
{
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, description);
    QString failure;
    QCOMPARE(errorOf([&] { ServerAddress::onServer(ServerAddress::join(server, path), server); }, &failure),
             ErrorNumber::InetInvalidUrl);
    QCOMPARE(failure, description);
}

QTEST_APPLESS_MAIN(TestServerAddress)
#include "tst_server_address.moc"
