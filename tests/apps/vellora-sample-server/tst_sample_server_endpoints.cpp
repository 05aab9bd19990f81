// The sample server's endpoints against data/sample, over the real HTTP stack.

#include "HttpProbe.h"
#include "TestFiles.h"
#include "ServerThread.h"
#include "TestTls.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using HttpProbe::Answer;

// Every test gets a fresh ServerThread over the sample data, while the manager is shared across
// tests.
class SampleServerEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void servesDataFilesByteForByte_data();
    void servesDataFilesByteForByte();
    void favoritesPageListsEveryFavourite();
    void descriptionIsTheRecordFile_data();
    void descriptionIsTheRecordFile();
    void descriptionRefusesBadQueries_data();
    void descriptionRefusesBadQueries();
    void unknownPathsAnswer404Page_data();
    void unknownPathsAnswer404Page();
    void escapesFromTheRootAnswer404_data();
    void escapesFromTheRootAnswer404();
    void linkLeavingTheRootIsNotFollowed();
    void repeatedSlashesReachTheSamePage();
    void requestLogKeepsTargetsAsReceived();
    void keepsOneConnectionAlive();
    void closesWhenTheClientAsks();
    void rootWithoutFavouritesAnswers404();
    void servesHttpsWithTheTestCertificate();

private:
    QString root;
    std::unique_ptr<ServerThread> server;
    QNetworkAccessManager manager;
};

void SampleServerEndpoints::initTestCase()
{
    root = ServerThread::sampleDataRoot();
    // Fails early with the root path printed if the sample data is not where ServerThread says it
    // is.
    QVERIFY2(QFile::exists(root + QStringLiteral("/favorites.txt")), qPrintable(root));
}

void SampleServerEndpoints::init()
{
    // Replacing the pointer destroys the previous server, so the request log and connection count
    // start from zero for each test. Clearing the cache stops the manager from reusing a
    // connection to the old server.
    server = std::make_unique<ServerThread>(root);
    manager.clearConnectionCache();
}

void SampleServerEndpoints::servesDataFilesByteForByte_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    // Text and XML carry a UTF-8 charset; image types are bare.
    const QByteArray text = "text/plain; charset=utf-8";
    const QByteArray xml = "text/xml; charset=utf-8";
    QTest::newRow("catalogue") << "/catalog.txt" << text;
    QTest::newRow("config") << "/maps/index/etc/config.txt" << text;
    // A config file with CR LF line endings must come back unchanged, not rewritten to LF.
    QTest::newRow("config with CR LF") << "/rarebooks/index/etc/config.txt" << text;
    QTest::newRow("jpeg object") << "/maps/image/zurich-1850.jpg" << QByteArray("image/jpeg");
    QTest::newRow("png object") << "/botanical/image/rosa-canina.png" << QByteArray("image/png");
    QTest::newRow("thumbnail") << "/postcards/thumbs/uetliberg.png" << QByteArray("image/png");
    QTest::newRow("monograph") << "/rarebooks/cpd/herbal.xml" << xml;
    QTest::newRow("picture cube") << "/maps/cpd/globe.xml" << xml;
    QTest::newRow("page image") << "/rarebooks/image/herbal-2.png" << QByteArray("image/png");
}

void SampleServerEndpoints::servesDataFilesByteForByte()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    const QByteArray expected = TestFiles::fileBytes(root + path);
    // An empty expectation fails here, so the body comparison cannot pass on two empty byte
    // arrays.
    QVERIFY(!expected.isEmpty());

    const Answer answer = HttpProbe::get(manager, server->baseUrl() + path);
    QCOMPARE(answer.error, QNetworkReply::NoError);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-type"), contentType);
    // The declared length must equal the file size written in decimal.
    QCOMPARE(answer.headers.value("content-length"), QByteArray::number(expected.size()));
    QCOMPARE(answer.body, expected);
}

void SampleServerEndpoints::favoritesPageListsEveryFavourite()
{
    const Answer answer = HttpProbe::get(manager, server->baseUrl() + QStringLiteral("/cgi-bin/getfavorites.exe"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));

    QStringList expectedLines;
    // Expected lines are the non-empty, non-"#" lines of favorites.txt with whitespace collapsed
    // by simplified. Each gets " \r" appended, because splitting the page on "\n" leaves the CR at
    // the end of each line.
    const QStringList listed = QString::fromUtf8(TestFiles::fileBytes(root + QStringLiteral("/favorites.txt")))
                                   .split(QLatin1Char('\n'));
    for (const QString &line : listed) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            expectedLines.append(line.simplified() + QStringLiteral(" \r"));
    }
    // The sample data is expected to hold at least 15 favourites.
    QVERIFY(expectedLines.size() >= 15);

    const QString page = QString::fromUtf8(answer.body);
    const qsizetype start = page.indexOf(QLatin1String("<!--start of data-->"));
    const qsizetype end = page.indexOf(QLatin1String("<!--end of data-->"));
    QVERIFY(start > 0 && end > start);
    // 20 is the length of "<!--start of data-->", so data is exactly the text between the two
    // markers.
    const QString data = page.mid(start + 20, end - start - 20);
    // With 15 favourites, for example, the header reads "\n0 15 0\r\n".
    const QString header = QStringLiteral("\n0 %1 0\r\n").arg(expectedLines.size());
    QVERIFY2(data.startsWith(header), qPrintable(data.left(40)));
    // Every favourite line ends with a space and CR LF, and the data ends with the last one.
    QCOMPARE(data.mid(header.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expectedLines);
    QVERIFY(data.endsWith(QLatin1String(" \r\n")));
    // toUpper catches not-found text in any letter case.
    QVERIFY(!answer.body.toUpper().contains("404 NOT FOUND"));
}

void SampleServerEndpoints::descriptionIsTheRecordFile_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("expectedTitle");
    // Titles contain non-ASCII characters, so the check also shows the UTF-8 bytes are served
    // unchanged.
    QTest::newRow("maps") << "/maps" << "101" << QStringLiteral("<title>Z\u00fcrich und Umgebung</title>");
    QTest::newRow("rare book leaf") << "/rarebooks" << "312"
                                    << QStringLiteral("<title>Herbarium of \u00c6r\u00f8sk\u00f8bing \u2013 Folio 2 recto</title>");
    QTest::newRow("post card") << "/postcards" << "401" << QStringLiteral("<title>Caf\u00e9 de la Paix, Paris</title>");
}

void SampleServerEndpoints::descriptionIsTheRecordFile()
{
    QFETCH(QString, alias);
    QFETCH(QString, pointer);
    QFETCH(QString, expectedTitle);
    const QString url = server->baseUrl() + QStringLiteral("/cgi-bin/desc.exe?QELPROOT=") + alias
                        + QStringLiteral("&QELPSHOWHIDE=yes&QELPPTR=") + pointer;
    const Answer answer = HttpProbe::get(manager, url);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    // The body must be the record file unchanged: alias "/maps" with pointer "101" gives root +
    // "/maps/desc/101.xml".
    QCOMPARE(answer.body, TestFiles::fileBytes(root + alias + QStringLiteral("/desc/") + pointer + QStringLiteral(".xml")));
    QVERIFY2(QString::fromUtf8(answer.body).contains(expectedTitle), answer.body.constData());
}

void SampleServerEndpoints::descriptionRefusesBadQueries_data()
{
    QTest::addColumn<QByteArray>("query");
    // Missing or empty parameters, slashes in the pointer (plain or percent-encoded), ".." in the
    // collection and a collection without a leading slash must all answer 404.
    QTest::newRow("unknown pointer") << QByteArray("QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=999");
    QTest::newRow("unknown collection") << QByteArray("QELPROOT=/nowhere&QELPSHOWHIDE=yes&QELPPTR=101");
    QTest::newRow("no pointer") << QByteArray("QELPROOT=/maps&QELPSHOWHIDE=yes");
    QTest::newRow("empty pointer") << QByteArray("QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=");
    QTest::newRow("no collection") << QByteArray("QELPSHOWHIDE=yes&QELPPTR=101");
    QTest::newRow("pointer with slash") << QByteArray("QELPROOT=/maps&QELPPTR=../../maps/desc/101");
    QTest::newRow("encoded slash in pointer") << QByteArray("QELPROOT=/maps&QELPPTR=..%2F101");
    QTest::newRow("collection climbing out") << QByteArray("QELPROOT=/maps/../..&QELPPTR=101");
    QTest::newRow("relative collection") << QByteArray("QELPROOT=maps&QELPPTR=101");
}

void SampleServerEndpoints::descriptionRefusesBadQueries()
{
    QFETCH(QByteArray, query);
    // A raw connection sends the query exactly as written, which a URL class might normalise or
    // re-encode.
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet("/cgi-bin/desc.exe?" + query);
    const Answer answer = connection.readAnswer();
    QCOMPARE(answer.status, 404);
    QVERIFY(answer.body.contains("404 Not Found"));
}

void SampleServerEndpoints::unknownPathsAnswer404Page_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << "/nothing.txt";
    QTest::newRow("root") << "/";
    QTest::newRow("folder") << "/maps/image/";
    QTest::newRow("folder without slash") << "/maps";
    QTest::newRow("missing config") << "/nowhere/index/etc/config.txt";
}

void SampleServerEndpoints::unknownPathsAnswer404Page()
{
    QFETCH(QString, path);
    const Answer answer = HttpProbe::get(manager, server->baseUrl() + path);
    QCOMPARE(answer.status, 404);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
    QVERIFY(answer.body.contains("404 Not Found"));
}

void SampleServerEndpoints::escapesFromTheRootAnswer404_data()
{
    QTest::addColumn<QByteArray>("target");
    // Attempts to leave the root through "..", percent-encoded dots, slashes or backslashes, a
    // lone ".", and an encoded NUL, all sent raw.
    QTest::newRow("dot dot") << QByteArray("/../catalog.txt");
    QTest::newRow("deep dot dot") << QByteArray("/maps/../../../../etc/passwd");
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/%2E%2E/etc/passwd");
    QTest::newRow("encoded slash") << QByteArray("/maps/..%2f..%2fetc/passwd");
    QTest::newRow("single dot") << QByteArray("/./catalog.txt");
    QTest::newRow("back slash") << QByteArray("/maps/..%5c..%5ccatalog.txt");
    QTest::newRow("NUL") << QByteArray("/catalog.txt%00.png");
}

void SampleServerEndpoints::escapesFromTheRootAnswer404()
{
    QFETCH(QByteArray, target);
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(target);
    const Answer answer = connection.readAnswer();
    QCOMPARE(answer.status, 404);
    QVERIFY(answer.body.contains("404 Not Found"));
    // Even a 404 body must not contain anything from a system password file.
    QVERIFY(!answer.body.contains("root:"));
}

void SampleServerEndpoints::linkLeavingTheRootIsNotFollowed()
{
    QTemporaryDir outside;
    QTemporaryDir dataRoot;
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("not for clients");
    secret.close();
    QFile inside(dataRoot.filePath(QStringLiteral("inside.txt")));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("served");
    inside.close();
    // Links inside the root point at a file and a folder outside it. Both targets exist, yet
    // requests through either link must answer 404.
    QVERIFY(QFile::link(secret.fileName(), dataRoot.filePath(QStringLiteral("leak.txt"))));
    QVERIFY(QFile::link(outside.path(), dataRoot.filePath(QStringLiteral("outside"))));

    ServerThread own(dataRoot.path());
    // A plain file in the same root is served, so the 404s below come from the links and not from
    // a broken root.
    QCOMPARE(HttpProbe::get(manager, own.baseUrl() + QStringLiteral("/inside.txt")).body, QByteArray("served"));
    const Answer viaFileLink = HttpProbe::get(manager, own.baseUrl() + QStringLiteral("/leak.txt"));
    QCOMPARE(viaFileLink.status, 404);
    const Answer viaFolderLink = HttpProbe::get(manager, own.baseUrl() + QStringLiteral("/outside/secret.txt"));
    QCOMPARE(viaFolderLink.status, 404);
}

void SampleServerEndpoints::repeatedSlashesReachTheSamePage()
{
    const QByteArray page = HttpProbe::get(manager, server->baseUrl() + QStringLiteral("/cgi-bin/getfavorites.exe")).body;
    QVERIFY(page.contains("<!--start of data-->"));

    // A server URL typed with a trailing "/" makes the client ask for "//cgi-bin/...".
    const Answer throughUrl = HttpProbe::get(manager, server->baseUrl() + QStringLiteral("//cgi-bin/getfavorites.exe"));
    QCOMPARE(throughUrl.status, 200);
    QCOMPARE(throughUrl.body, page);

    HttpProbe::RawConnection connection(server->server().port());
    // Sent raw so the doubled slashes reach the server. All these requests share one kept-alive
    // connection.
    for (const QByteArray &target : {QByteArray("//cgi-bin/getfavorites.exe"), QByteArray("///cgi-bin//getfavorites.exe")}) {
        connection.sendGet(target);
        const Answer raw = connection.readAnswer();
        QCOMPARE(raw.status, 200);
        QCOMPARE(raw.body, page);
    }
    connection.sendGet("//catalog.txt");
    QCOMPARE(connection.readAnswer().body, TestFiles::fileBytes(root + QStringLiteral("/catalog.txt")));
    connection.sendGet("//cgi-bin//desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");
    QCOMPARE(connection.readAnswer().body, TestFiles::fileBytes(root + QStringLiteral("/maps/desc/101.xml")));
}

void SampleServerEndpoints::requestLogKeepsTargetsAsReceived()
{
    // The log must keep each target exactly as it arrived, doubled slashes and query included.
    const QByteArray targets[] = {
        "//cgi-bin/getfavorites.exe",
        "/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101",
        "/maps//thumbs/globe.png",
        "/nothing",
    };
    HttpProbe::RawConnection connection(server->server().port());
    // Sent in one go: the server must tell the pipelined requests apart.
    QByteArray all;
    for (const QByteArray &target : targets)
        all += "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    connection.send(all);
    // Four answers are read before the log is checked, so all four requests have been handled. A
    // nonzero status means each answer parsed.
    for (int i = 0; i < 4; ++i)
        QVERIFY(connection.readAnswer().status != 0);

    QStringList expected;
    for (const QByteArray &target : targets)
        expected.append(QString::fromLatin1(target));
    QCOMPARE(server->server().requestLog(), expected);
    // clearRequestLog must leave the log empty.
    server->server().clearRequestLog();
    QVERIFY(server->server().requestLog().isEmpty());
}

void SampleServerEndpoints::keepsOneConnectionAlive()
{
    const QStringList paths = {QStringLiteral("/cgi-bin/getfavorites.exe"), QStringLiteral("/catalog.txt"),
                               QStringLiteral("/maps/index/etc/config.txt"), QStringLiteral("/maps/thumbs/globe.png"),
                               QStringLiteral("/nothing.txt")};
    for (const QString &path : paths) {
        const Answer answer = HttpProbe::get(manager, server->baseUrl() + path);
        // Even the 404 for "/nothing.txt" keeps the connection alive.
        QCOMPARE(answer.status, path == u"/nothing.txt" ? 404 : 200);
        QCOMPARE(answer.headers.value("connection"), QByteArray("keep-alive"));
    }
    // All five requests must have travelled over one connection, which the manager reused because
    // the server kept it alive.
    QCOMPARE(server->server().connectionCount(), qint64(1));
    QCOMPARE(server->server().requestLog().size(), paths.size());
}

void SampleServerEndpoints::closesWhenTheClientAsks()
{
    HttpProbe::RawConnection connection(server->server().port());
    // The extra header is a full line with its own CR LF.
    connection.sendGet("/catalog.txt", "Connection: close\r\n");
    const Answer answer = connection.readAnswer();
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("connection"), QByteArray("close"));
    // After the answer the server sends nothing more and closes, so readUntilClosed returns empty
    // bytes.
    QCOMPARE(connection.readUntilClosed(), QByteArray());
    QVERIFY(!connection.isOpen());
}

void SampleServerEndpoints::rootWithoutFavouritesAnswers404()
{
    QTemporaryDir empty;
    // An empty folder has no favorites.txt, so the favourites page must answer 404.
    ServerThread own(empty.path());
    const Answer answer = HttpProbe::get(manager, own.baseUrl() + QStringLiteral("/cgi-bin/getfavorites.exe"));
    QCOMPARE(answer.status, 404);
    QVERIFY(answer.body.contains("404 Not Found"));
}

void SampleServerEndpoints::servesHttpsWithTheTestCertificate()
{
    // Skipped rather than failed when Qt has no TLS backend.
    if (!QSslSocket::supportsSsl())
        QSKIP("This Qt has no TLS backend.");
    ServerThread secure(root, ServerThread::Scheme::Https);
    QVERIFY(QRegularExpression(QStringLiteral("^https://127\\.0\\.0\\.1:\\d+$")).match(secure.baseUrl()).hasMatch());

    // This client trusts only the test certificate, on the calling thread.
    HttpProbe::RawConnection trusting(secure.server().port(), {TestTls::certificate()});
    QVERIFY(trusting.isEncrypted());
    trusting.sendGet("//catalog.txt");
    const Answer answer = trusting.readAnswer();
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, TestFiles::fileBytes(root + QStringLiteral("/catalog.txt")));
    trusting.sendGet("/maps/image/zurich-1850.jpg");
    QCOMPARE(trusting.readAnswer().body, TestFiles::fileBytes(root + QStringLiteral("/maps/image/zurich-1850.jpg")));
    // Requests over TLS are logged as received, just like plain ones.
    QCOMPARE(secure.server().requestLog(),
             QStringList({QStringLiteral("//catalog.txt"), QStringLiteral("/maps/image/zurich-1850.jpg")}));

    // Without trust in the certificate the client refuses the server.
    HttpProbe::RawConnection doubting(secure.server().port(), {});
    QVERIFY(!doubting.isEncrypted());
    // The refused handshake still counts as a connection, giving 2.
    QCOMPARE(secure.server().connectionCount(), qint64(2));
}

QTEST_GUILESS_MAIN(SampleServerEndpoints)
#include "tst_sample_server_endpoints.moc"
