// The sample server's faults: every kind, the choice of the request they apply to,
// limited counts, and the round-trip delay.

#include "Chaos.h"
#include "Garbage.h"
#include "HttpProbe.h"
#include "RequestLog.h"
#include "TestFiles.h"
#include "ServerThread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSet>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <functional>

using HttpProbe::Answer;

namespace {

// The catalogue's bytes are read into `catalog` once, and most tests compare answers against them,
// so any fault that changes the body shows up as a mismatch.
const QString catalogPath = QStringLiteral("/catalog.txt");
// The full target, query included: faultChoosesTargetBeforePath shows that a fault set on this
// exact string wins over one set on its bare path. Other tests fetch it unfaulted as a control
// that must answer 200.
const QString descriptionTarget = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");

// Every request draws a fault under this plan.
const ChaosPlan everyRequest{.seed = 42, .rate = 1};

// The error status `everyRequest` draws for an attempt at `target`; 0 for any other fault.
int statusDrawn(const QString &target, int attempt)
{
    // Dereferenced without a check, so callers must pass targets that draw a fault at rate 1. The
    // `?probe=` targets do; the bare catalogue path is spared and draws nullptr, as
    // chaosDrawsAtTheRateFromEveryFault shows.
    const Fault &fault = everyRequest.faultFor(target, attempt)->fault;
    // Any non-status kind maps to 0, so the result doubles as a truth value: nonzero means this
    // attempt draws an error status.
    return fault.kind == Fault::Kind::Status ? fault.status : 0;
}

// The first catalogue targets (told apart by a query) whose draws pass `test`.
QStringList catalogTargetsWhere(qsizetype count, const std::function<bool(const QString &)> &test)
{
    QStringList targets;
    // Candidates are tried as probe=0, 1, 2, … and the scan stops once `count` have passed. The
    // result holds exactly `count` targets, in probe order; for example, if only probes 3 and 9
    // passed, a count of 2 gives those two.
    for (int i = 0; targets.size() < count; ++i) {
        // Only the query tells candidates apart. Chaos draws per full target, since probe=0 and
        // the bare path draw differently at the same seed.
        const QString target = catalogPath + QStringLiteral("?probe=%1").arg(i);
        if (test(target))
            targets << target;
    }
    return targets;
}

} // namespace

// Each test gets a fresh ServerThread from init(), so faults, chaos plans, held answers, logs and
// connection numbers never carry from one test to the next. The data root and catalogue bytes are
// read once for the whole run.
class SampleServerFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void delayHoldsTheAnswer();
    void delayedAnswerSkipsAClientThatLeft();
    void emptyBodyAnswersNothing();
    void statusAnswersAnErrorPage_data();
    void statusAnswersAnErrorPage();
    void bodyAnswersExactBytes();
    void redirectLeadsToTheLocation();
    void closeMidBodyCutsTheAnswer();
    void connectionEndsAsTheFaultSays_data();
    void connectionEndsAsTheFaultSays();
    void redirectToItselfNeverEnds();
    void garbageAnswersNoise();
    void invalidUtf8SendsTheTextAsLatin1();
    void slowBodyNeverEnds();
    void holdParksTheAnswerUntilReleased();
    void heldAnswerSkipsAClientThatLeft();
    void pacedBodyArrivesWholeInTicks();
    void faultChoosesTargetBeforePath();
    void limitedFaultReturnsToNormal();
    void clearFaultsRestoresNormalAnswers();
    void roundTripDelayHoldsEveryAnswer();
    void silentAnswersNothing();
    void redirectLoopLeadsBackToTheTarget();
    void paddedLengthensTheBody_data();
    void paddedLengthensTheBody();
    void connectionFaultStallsOnlyItsConnection();
    void connectionFaultHoldsEveryRequestOfItsConnection();
    void connectionFaultSlowsItsConnection();
    void chaosDrawsAtTheRateFromEveryFault();
    void chaosDrawsTheSameWhateverTheOrder();
    void chaosGivesEachRequestItsDraw();
    void unansweredRequestKeepsItsDraw();
    void requestsUnderWayAtOnceDrawTheSameAttempt();
    void stopsWhileAnswersAreUnderWay();

private:
    // A GET through the shared manager, addressed to the current test's server.
    Answer fetch(const QString &target);
    QString heldAfter(const std::function<void()> &request);

    // The sample data root; expected bytes of every file are read from under it.
    QString root;
    QByteArray catalog;
    // Replaced in every init(); stopsWhileAnswersAreUnderWay resets it mid-test to stop the server
    // with answers pending.
    std::unique_ptr<ServerThread> server;
    // Shared by all tests; init() clears its connection cache so no kept-alive socket to an
    // earlier server is reused.
    QNetworkAccessManager manager;
};

void SampleServerFaults::initTestCase()
{
    root = ServerThread::sampleDataRoot();
    catalog = TestFiles::fileBytes(root + catalogPath);
    // An empty catalogue would let checks such as emptyBodyAnswersNothing's pass for the wrong
    // reason, so the run stops here instead.
    QVERIFY(!catalog.isEmpty());
}

void SampleServerFaults::init()
{
    server = std::make_unique<ServerThread>(root);
    // Pooled connections may still point at the previous test's server; dropping them makes the
    // first request open a new connection.
    manager.clearConnectionCache();
}

Answer SampleServerFaults::fetch(const QString &target)
{
    return HttpProbe::get(manager, server->baseUrl() + target);
}

// Sends a request and waits until the server announces that it holds one;
// the target it held. The announcement is listened for before the request
// goes out, so it cannot come too early.
QString SampleServerFaults::heldAfter(const std::function<void()> &request)
{
    QEventLoop loop;
    QString target;
    // The loop is the context object, so this lambda is disconnected when the loop goes out of
    // scope and a later announcement cannot write to the dead `target`.
    connect(&server->server(), &SampleServer::requestHeld, &loop, [&](const QString &held) {
        target = held;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a guard against a hang only
    request();
    // If the announcement was already delivered while request() ran, its quit() came before exec()
    // and would be lost; skipping exec() avoids waiting out the full guard. A null result means
    // the guard fired, and the callers' QCOMPARE then fails.
    if (target.isNull())
        loop.exec();
    return target;
}

void SampleServerFaults::delayHoldsTheAnswer()
{
    const int delayMs = 150;
    // The timer starts before the request, so the elapsed time covers the whole delay plus the
    // transfer.
    server->server().setFault(catalogPath, Fault::delay(delayMs));
    QElapsedTimer clock;
    clock.start();
    const Answer answer = fetch(catalogPath);
    QVERIFY(clock.elapsed() >= delayMs);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, catalog);

    // A client that gives up first sees no answer at all.
    server->server().setFault(catalogPath, Fault::delay(60000));
    const Answer impatient = HttpProbe::get(manager, server->baseUrl() + catalogPath,
                                            [](QNetworkRequest &request) { request.setTransferTimeout(50); });
    QCOMPARE(impatient.error, QNetworkReply::OperationCanceledError);
}

void SampleServerFaults::delayedAnswerSkipsAClientThatLeft()
{
    // Limited to one request, so only the client that leaves is delayed and `next` is answered at
    // once.
    server->server().setFault(catalogPath, Fault::delay(100).times(1));
    {
        HttpProbe::RawConnection leaving(server->server().port());
        leaving.sendGet(catalogPath.toLatin1());
        // Waiting for the log makes sure the socket closes while the delay runs, not before the
        // server has even read the request.
        QTRY_COMPARE(server->server().requestLog().size(), 1);
    } // closed while the answer waits
    // The server outlives the socket it meant to answer and serves the next client.
    HttpProbe::RawConnection next(server->server().port());
    next.sendGet(catalogPath.toLatin1());
    QCOMPARE(next.readAnswer().body, catalog);
}

void SampleServerFaults::emptyBodyAnswersNothing()
{
    server->server().setFault(catalogPath, Fault::emptyBody());
    const Answer answer = fetch(catalogPath);
    // No error and status 200 together tell this fault apart from a failed transfer; only the
    // length header and the body are empty.
    QCOMPARE(answer.error, QNetworkReply::NoError);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-length"), QByteArray("0"));
    QVERIFY(answer.body.isEmpty());
}

void SampleServerFaults::statusAnswersAnErrorPage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("phrase");
    // Each row pairs a status with the phrase the error page must contain.
    QTest::newRow("404") << 404 << QByteArray("404 Not Found");
    QTest::newRow("500") << 500 << QByteArray("500 Internal Server Error");
    QTest::newRow("503") << 503 << QByteArray("503 Service Unavailable");
}

void SampleServerFaults::statusAnswersAnErrorPage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, phrase);
    server->server().setFault(catalogPath, Fault::httpStatus(status));
    const Answer answer = fetch(catalogPath);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
    // On failure, the body is printed so the wrong page can be seen.
    QVERIFY2(answer.body.contains(phrase), answer.body.constData());
}

void SampleServerFaults::bodyAnswersExactBytes()
{
    // Without a content-type argument, the fault answers as text/html; charset=utf-8, which the
    // check further down asserts.
    const QByteArray page = "<html><!--START OF DATA-->\n0 0 0\r\n<!--END OF DATA--></html>";
    server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::body(page));
    const Answer answer = fetch(QStringLiteral("/cgi-bin/getfavorites.exe"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, page);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));

    // The explicit length keeps all 7 bytes: three escaped bytes, then " raw". The const char*
    // constructor would stop at the leading NUL.
    const QByteArray binary("\x00\xff\x01 raw", 7);
    // A second argument overrides the default content type.
    server->server().setFault(catalogPath, Fault::body(binary, "application/octet-stream"));
    const Answer raw = fetch(catalogPath);
    QCOMPARE(raw.body, binary);
    QCOMPARE(raw.headers.value("content-type"), QByteArray("application/octet-stream"));
}

void SampleServerFaults::redirectLeadsToTheLocation()
{
    server->server().setFault(QStringLiteral("/old/catalog.txt"), Fault::redirect(catalogPath));
    const Answer manual = fetch(QStringLiteral("/old/catalog.txt"));
    // Without a redirect policy on the request, the probe reports the 302 itself with its Location
    // header instead of following it.
    QCOMPARE(manual.status, 302);
    QCOMPARE(manual.headers.value("location"), catalogPath.toLatin1());

    const Answer followed = HttpProbe::get(manager, server->baseUrl() + QStringLiteral("/old/catalog.txt"),
                                           [](QNetworkRequest &request) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    });
    QCOMPARE(followed.status, 200);
    QCOMPARE(followed.body, catalog);
    // Qt 6.4's client sometimes repeats the redirected request on a new connection
    // when it follows a redirect over a reused one, so only the end of the log is fixed.
    const QStringList log = server->server().requestLog();
    QCOMPARE(log.first(), QStringLiteral("/old/catalog.txt"));
    QCOMPARE(log.last(), catalogPath);
    // However many times the client retried, the target of the redirect was answered once.
    QCOMPARE(log.count(catalogPath), 1);
}

void SampleServerFaults::closeMidBodyCutsTheAnswer()
{
    const QString imagePath = QStringLiteral("/maps/image/zurich-1850.jpg");
    const QByteArray image = TestFiles::fileBytes(root + imagePath);
    server->server().setFault(imagePath, Fault::closeMidBody());

    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(imagePath.toLatin1());
    const Answer raw = connection.readAnswer();
    // The header still announces the full image length, so the client knows the body was cut
    // short.
    QCOMPARE(raw.headers.value("content-length"), QByteArray::number(image.size()));
    QCOMPARE(raw.error, QNetworkReply::RemoteHostClosedError);
    // A cut strictly inside the body: at least one byte arrives and not all of them.
    QVERIFY(raw.body.size() > 0 && raw.body.size() < image.size());
    QVERIFY(image.startsWith(raw.body));

    // Through QNetworkAccessManager, the short body surfaces as an error rather than as a short
    // success.
    const Answer throughClient = fetch(imagePath);
    QVERIFY(throughClient.error != QNetworkReply::NoError);
}

void SampleServerFaults::connectionEndsAsTheFaultSays_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answered"); // headers and about half the body came first
    QTest::addColumn<bool>("reset");

    QTest::newRow("reset") << "reset" << false << true;
    // A reset can follow a partial answer as well; only the ending tells reset and close apart.
    QTest::newRow("reset mid-body") << "reset-mid-body" << true << true;
    QTest::newRow("close mid-body") << "close-mid-body" << true << false;
}

void SampleServerFaults::connectionEndsAsTheFaultSays()
{
    QFETCH(QString, fault);
    QFETCH(bool, answered);
    QFETCH(bool, reset);
    // The faults are set from their text names here, so this also checks that those names parse.
    const auto parsed = Fault::fromText(fault);
    QVERIFY(parsed);
    server->server().setFault(catalogPath, *parsed);

    const HttpProbe::Ending ending = HttpProbe::sendAndReadToEnd(
        server->server().port(), "GET " + catalogPath.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    QCOMPARE(ending.reset, reset);
    // Exactly one of the two endings is expected in each row.
    QCOMPARE(ending.closed, !reset);
    if (!answered) {
        QCOMPARE(ending.bytes, QByteArray());
        return;
    }
    // The offset just past the blank line that ends the headers.
    const qsizetype bodyStart = ending.bytes.indexOf("\r\n\r\n") + 4;
    QVERIFY(ending.bytes.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(ending.bytes.left(bodyStart).contains("Content-Length: " + QByteArray::number(catalog.size()) + "\r\n"));
    // Integer division: a 1001-byte catalogue would yield its first 500 bytes.
    QCOMPARE(ending.bytes.mid(bodyStart), catalog.left(catalog.size() / 2));
}

void SampleServerFaults::redirectToItselfNeverEnds()
{
    server->server().setFault(catalogPath, Fault::redirect(catalogPath));
    const Answer followed = HttpProbe::get(manager, server->baseUrl() + catalogPath, [](QNetworkRequest &request) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    });
    // Every follow asks for the same path again, so the client stops at its redirect limit.
    QCOMPARE(followed.error, QNetworkReply::TooManyRedirectsError);
    QVERIFY(server->server().requestLog().size() > 1);
    // Every logged request is the catalogue path, so the server never answered anything but the
    // loop.
    QCOMPARE(server->server().requestLog().count(catalogPath), server->server().requestLog().size());
}

void SampleServerFaults::garbageAnswersNoise()
{
    server->server().setFault(catalogPath, Fault::garbage(4096));
    const Answer answer = fetch(catalogPath);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
    // The noise is deterministic, so it can be compared byte for byte with Garbage::bytes.
    QCOMPARE(answer.body, Garbage::bytes(4096));
    // Every byte value, and the same bytes however many are asked for.
    QCOMPARE(QSet<char>(answer.body.cbegin(), answer.body.cend()).size(), 256);
    QCOMPARE(Garbage::bytes(100), answer.body.left(100));
}

void SampleServerFaults::invalidUtf8SendsTheTextAsLatin1()
{
    const QByteArray description = TestFiles::fileBytes(root + QStringLiteral("/maps/desc/101.xml"));
    server->server().setFault(descriptionTarget, Fault::invalidUtf8());
    const Answer answer = fetch(descriptionTarget);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    // The text is decoded as UTF-8 and sent one byte per character as Latin-1, while the header
    // still claims utf-8.
    QCOMPARE(answer.body, QString::fromUtf8(description).toLatin1());
    // This only holds because the description contains characters outside ASCII; otherwise both
    // encodings would give the same bytes.
    QVERIFY(answer.body != description);
    // A stateless decoder reports the error for this buffer alone, with no carried state.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(answer.body);
    QVERIFY(utf8.hasError());
    QVERIFY(decoded.contains(QChar::ReplacementCharacter));

    // Text without such characters goes as it is.
    server->server().setFault(catalogPath, Fault::invalidUtf8());
    QCOMPARE(fetch(catalogPath).body, catalog);
}

void SampleServerFaults::slowBodyNeverEnds()
{
    server->server().setFault(catalogPath, Fault::slowBody());
    QNetworkRequest request{QUrl(server->baseUrl() + catalogPath)};
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy progress(reply.get(), &QNetworkReply::readyRead);
    QByteArray received;
    // Bytes may arrive one readyRead at a time; the loop waits until at least 4 have arrived. Each
    // wait fails the test if nothing comes within QSignalSpy's default timeout.
    while (received.size() < 4) {
        QVERIFY(progress.wait());
        received += reply->readAll();
    }
    // Four bytes in and still unfinished: the body trickles rather than stalling before it starts.
    QVERIFY(!reply->isFinished());
    QVERIFY(catalog.startsWith(received));
    reply->abort();

    // The server lets go of the abandoned answer and keeps serving.
    server->server().clearFaults();
    QCOMPARE(fetch(catalogPath).body, catalog);
}

void SampleServerFaults::holdParksTheAnswerUntilReleased()
{
    server->server().setFault(catalogPath, Fault::hold().times(1));
    std::unique_ptr<QNetworkReply> reply;
    // The request is sent from inside heldAfter, so the announcement cannot slip past before
    // anyone listens for it.
    QCOMPARE(heldAfter([&] { reply.reset(manager.get(QNetworkRequest(QUrl(server->baseUrl() + catalogPath)))); }),
             catalogPath);
    QVERIFY(!reply->isFinished());

    QEventLoop untilAnswered;
    // Connected before the release, so a finish that comes right after releaseHeld() is not
    // missed.
    connect(reply.get(), &QNetworkReply::finished, &untilAnswered, &QEventLoop::quit);
    QTimer::singleShot(60000, &untilAnswered, &QEventLoop::quit); // a guard against a hang only
    server->server().releaseHeld();
    untilAnswered.exec();
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), catalog);
    // Limited to one request: the next is answered at once.
    QCOMPARE(fetch(catalogPath).body, catalog);
}

void SampleServerFaults::heldAnswerSkipsAClientThatLeft()
{
    server->server().setFault(catalogPath, Fault::hold().times(1));
    {
        HttpProbe::RawConnection leaving(server->server().port());
        QCOMPARE(heldAfter([&] { leaving.sendGet(catalogPath.toLatin1()); }), catalogPath);
    } // closed while the answer is held
    // The release finds its client gone. The fault was limited to one request, so `next` must get
    // a normal answer.
    server->server().releaseHeld();
    HttpProbe::RawConnection next(server->server().port());
    next.sendGet(catalogPath.toLatin1());
    QCOMPARE(next.readAnswer().body, catalog);
}

void SampleServerFaults::pacedBodyArrivesWholeInTicks()
{
    const int bytesPerTick = 40;
    // Ceiling division: for a 1000-byte catalogue, (1000 + 39) / 40 gives 25 pieces.
    const qsizetype pieces = (catalog.size() + bytesPerTick - 1) / bytesPerTick;
    // At least three pieces, so the comparison covers first, middle and last chunks.
    QVERIFY(pieces >= 3);
    server->server().setFault(catalogPath, Fault::pacedBody(bytesPerTick));

    // The chunks on the wire: one piece of the body each, then the last chunk.
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(catalogPath.toLatin1());
    const QByteArray raw = connection.readUntilClosed();
    const qsizetype bodyStart = raw.indexOf("\r\n\r\n") + 4;
    // indexOf returns -1 when the blank line is missing, which would make bodyStart 3; a value
    // above 4 shows the headers ended.
    QVERIFY(bodyStart > 4);
    // The headers are lowercased so the check does not depend on how the server capitalises header
    // names.
    QVERIFY(raw.left(bodyStart).toLower().contains("transfer-encoding: chunked\r\n"));
    QByteArray expected;
    for (qsizetype at = 0; at < catalog.size(); at += bytesPerTick) {
        const QByteArray piece = catalog.mid(at, bytesPerTick);
        // Chunk sizes are hex: a full 40-byte piece is headed "28".
        expected += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // A zero-size chunk ends the body.
    expected += "0\r\n\r\n";
    QCOMPARE(raw.mid(bodyStart), expected);

    // Through a client: the whole body, never sooner than one tick of 5 ms a piece.
    QElapsedTimer clock;
    clock.start();
    const Answer answer = fetch(catalogPath);
    // Each piece waits a tick of at least 5 ms, so 25 pieces take at least 125 ms.
    QVERIFY(clock.elapsed() >= pieces * 5);
    QCOMPARE(answer.error, QNetworkReply::NoError);
    QCOMPARE(answer.body, catalog);
    // A chunked answer carries no Content-Length.
    QVERIFY(!answer.headers.contains("content-length"));
}

void SampleServerFaults::faultChoosesTargetBeforePath()
{
    const QString otherDescription = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=102");
    // A fault on the bare path covers every query to it, unless the exact target has a fault of
    // its own.
    server->server().setFault(QStringLiteral("/cgi-bin/desc.exe"), Fault::httpStatus(500));
    server->server().setFault(descriptionTarget, Fault::body("<title>Exact</title>", "text/xml"));

    QCOMPARE(fetch(descriptionTarget).body, QByteArray("<title>Exact</title>"));
    // A different query has no exact match, so it falls back to the path's fault.
    QCOMPARE(fetch(otherDescription).status, 500);
    // Slashes collapse before the choice.
    QCOMPARE(fetch(QStringLiteral("//cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101")).body,
             QByteArray("<title>Exact</title>"));
    // Faults on other paths leave the catalogue untouched.
    QCOMPARE(fetch(catalogPath).body, catalog);
}

void SampleServerFaults::limitedFaultReturnsToNormal()
{
    server->server().setFault(catalogPath, Fault::httpStatus(503).times(3));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fetch(catalogPath).status, 503);
    const Answer fourth = fetch(catalogPath);
    QCOMPARE(fourth.status, 200);
    QCOMPARE(fourth.body, catalog);
    // A fifth request checks that the fault does not come back once used up.
    QCOMPARE(fetch(catalogPath).status, 200);
}

void SampleServerFaults::clearFaultsRestoresNormalAnswers()
{
    server->server().setFault(catalogPath, Fault::emptyBody());
    server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::httpStatus(500));
    // Both faults go at once, whatever their kind.
    server->server().clearFaults();
    QCOMPARE(fetch(catalogPath).body, catalog);
    QCOMPARE(fetch(QStringLiteral("/cgi-bin/getfavorites.exe")).status, 200);
}

void SampleServerFaults::roundTripDelayHoldsEveryAnswer()
{
    const int delayMs = 80;
    server->server().setRoundTripDelay(delayMs);
    // The delay also holds a 404 for a missing file, not just successful answers.
    for (const QString &path : {catalogPath, QStringLiteral("/nothing.txt")}) {
        QElapsedTimer clock;
        clock.start();
        const Answer answer = fetch(path);
        QVERIFY(clock.elapsed() >= delayMs);
        QCOMPARE(answer.status, path == catalogPath ? 200 : 404);
    }
    // A delay of 0 turns the round trip back to normal.
    server->server().setRoundTripDelay(0);
    QCOMPARE(fetch(catalogPath).body, catalog);
}

void SampleServerFaults::stopsWhileAnswersAreUnderWay()
{
    server->server().setFault(catalogPath, Fault::slowBody());
    server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::delay(60000));
    std::unique_ptr<QNetworkReply> slow(manager.get(QNetworkRequest(QUrl(server->baseUrl() + catalogPath))));
    std::unique_ptr<QNetworkReply> delayed(
        manager.get(QNetworkRequest(QUrl(server->baseUrl() + QStringLiteral("/cgi-bin/getfavorites.exe")))));
    QSignalSpy progress(slow.get(), &QNetworkReply::readyRead);
    // The first bytes of the slow body show its answer is under way before the server stops.
    QVERIFY(progress.wait());
    // Both requests are logged, so the delayed one is waiting inside the server too.
    QTRY_COMPARE(server->server().requestLog().size(), 2);

    server.reset(); // the thread stops with an endless answer and a held one pending
    QSignalSpy slowDone(slow.get(), &QNetworkReply::finished);
    QSignalSpy delayedDone(delayed.get(), &QNetworkReply::finished);
    // The reply may have finished before the spy existed, so isFinished() is checked first.
    QVERIFY(slow->isFinished() || slowDone.wait());
    QVERIFY(delayed->isFinished() || delayedDone.wait());
    QVERIFY(slow->error() != QNetworkReply::NoError);
    QVERIFY(delayed->error() != QNetworkReply::NoError);
}

void SampleServerFaults::silentAnswersNothing()
{
    server->server().setFault(catalogPath, Fault::silent());
    HttpProbe::RawConnection waiting(server->server().port());
    waiting.sendGet(catalogPath.toLatin1());
    // The request must be logged first; otherwise the silence could be a request that never
    // arrived.
    QTRY_COMPARE(server->server().requestLog().size(), 1);
    // The server goes on serving others; the silent request never gets a byte.
    HttpProbe::RawConnection other(server->server().port());
    other.sendGet(descriptionTarget.toLatin1());
    QCOMPARE(other.readAnswer().status, 200);
    // The server neither answered nor closed this connection.
    QCOMPARE(waiting.arrived(), QByteArray());
    QVERIFY(waiting.isOpen());
}

void SampleServerFaults::redirectLoopLeadsBackToTheTarget()
{
    // Limited to one request, so following the redirect gets the real description.
    server->server().setFault(descriptionTarget, Fault::redirectLoop().times(1));
    HttpProbe::RawConnection connection(server->server().port());
    // Slashes collapse: the loop leads to the target faults are chosen by.
    connection.sendGet("//cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");
    const Answer redirect = connection.readAnswer();
    QCOMPARE(redirect.status, 302);
    // The Location is the normalised target, without the double slash.
    QCOMPARE(redirect.headers.value("location"), descriptionTarget.toLatin1());
    // Followed on the same connection, so keep-alive is exercised as well.
    connection.sendGet(redirect.headers.value("location"));
    const Answer followed = connection.readAnswer();
    QCOMPARE(followed.status, 200);
    QCOMPARE(followed.body, TestFiles::fileBytes(root + QStringLiteral("/maps/desc/101.xml")));
}

void SampleServerFaults::paddedLengthensTheBody_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("spaces");
    // Padded to the catalogue size plus 300000, so exactly 300000 spaces follow the body.
    QTest::newRow("past a few pieces") << qint64(catalog.size() + 300000) << qint64(300000);
    // A size shorter than the body adds nothing and does not cut the body either.
    QTest::newRow("shorter than the body") << qint64(10) << qint64(0);
}

void SampleServerFaults::paddedLengthensTheBody()
{
    QFETCH(qint64, size);
    QFETCH(qint64, spaces);
    server->server().setFault(catalogPath, Fault::padded(size));
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(catalogPath.toLatin1());
    const Answer answer = connection.readAnswer();
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-length"), QByteArray::number(catalog.size() + spaces));
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
    QCOMPARE(answer.body, catalog + QByteArray(spaces, ' '));
    // Kept alive: the next request on the connection is answered as usual.
    connection.sendGet(descriptionTarget.toLatin1());
    QCOMPARE(connection.readAnswer().status, 200);
}

void SampleServerFaults::connectionFaultStallsOnlyItsConnection()
{
    // Connection numbers count from 1 on each fresh server, so only the second connection accepted
    // falls silent.
    server->server().setConnectionFault(2, Fault::silent());
    HttpProbe::RawConnection first(server->server().port());
    first.sendGet(catalogPath.toLatin1());
    QCOMPARE(first.readAnswer().body, catalog);
    HttpProbe::RawConnection second(server->server().port());
    second.sendGet(catalogPath.toLatin1());
    // The silent connection's request reaches the log even though it is never answered.
    QTRY_COMPARE(server->server().requestLog().size(), 2);
    HttpProbe::RawConnection third(server->server().port());
    third.sendGet(catalogPath.toLatin1());
    QCOMPARE(third.readAnswer().body, catalog);
    // The first connection is still alive and keeps being served after the silent one stalled.
    first.sendGet(descriptionTarget.toLatin1());
    QCOMPARE(first.readAnswer().status, 200);
    QCOMPARE(second.arrived(), QByteArray());
    QVERIFY(second.isOpen());
}

void SampleServerFaults::connectionFaultHoldsEveryRequestOfItsConnection()
{
    // With no limit, every request on connection 1 is held, whatever its target.
    server->server().setConnectionFault(1, Fault::hold());
    HttpProbe::RawConnection held(server->server().port());
    QCOMPARE(heldAfter([&] { held.sendGet(catalogPath.toLatin1()); }), catalogPath);
    HttpProbe::RawConnection other(server->server().port());
    other.sendGet(catalogPath.toLatin1());
    QCOMPARE(other.readAnswer().body, catalog);
    // The other connection was answered while this one was held, so the hold applies to one
    // connection only.
    server->server().releaseHeld();
    QCOMPARE(held.readAnswer().body, catalog);
    // Its next request, of another target, is held as well.
    QCOMPARE(heldAfter([&] { held.sendGet(descriptionTarget.toLatin1()); }), descriptionTarget);
    server->server().releaseHeld();
    QCOMPARE(held.readAnswer().status, 200);
}

void SampleServerFaults::connectionFaultSlowsItsConnection()
{
    const int delayMs = 150;
    server->server().setConnectionFault(1, Fault::delay(delayMs));
    HttpProbe::RawConnection slow(server->server().port());
    QElapsedTimer clock;
    clock.start();
    slow.sendGet(catalogPath.toLatin1());
    QCOMPARE(slow.readAnswer().body, catalog);
    QVERIFY(clock.elapsed() >= delayMs);
    // The timer restarts so the second request's delay is measured on its own.
    clock.restart();
    slow.sendGet(descriptionTarget.toLatin1());
    QCOMPARE(slow.readAnswer().status, 200);
    QVERIFY(clock.elapsed() >= delayMs);
    HttpProbe::RawConnection other(server->server().port());
    other.sendGet(catalogPath.toLatin1());
    // The other connection gets no delay; only its body is checked here.
    QCOMPARE(other.readAnswer().body, catalog);
}

// The draws are fixed by the hash: the same seed draws these faults on
// every machine, in every run.
void SampleServerFaults::chaosDrawsAtTheRateFromEveryFault()
{
    const ChaosPlan plan{.seed = 42, .rate = 0.1};
    QMap<QString, int> drawn;
    int faulted = 0;
    // Two thousand distinct targets, each at attempt 1.
    for (int i = 0; i < 2000; ++i) {
        if (const ChaosFault *fault = plan.faultFor(QStringLiteral("/synth1/image/%1.png").arg(i), 1)) {
            ++faulted;
            ++drawn[fault->name];
        }
    }
    // 203 of 2000 is 10.15%, close to the 0.1 rate. The hash fixes the exact count.
    QCOMPARE(faulted, 203); // of 2000: about the rate
    // Every fault in Chaos::faults() is drawn at least once in this sample.
    QCOMPARE(drawn.size(), Chaos::faults().size());
    const ChaosPlan always{.seed = 42, .rate = 1};
    const ChaosPlan never{.seed = 42, .rate = 0};
    // At rate 1, every target that is not spared draws a fault; this one draws the one named
    // "500".
    QCOMPARE(always.faultFor(QStringLiteral("/catalog.txt?probe=0"), 1)->name, QStringLiteral("500"));
    QCOMPARE(never.faultFor(QStringLiteral("/catalog.txt?probe=0"), 1), nullptr);
    // What every run asks for first is spared, or most runs would end there.
    QCOMPARE(always.faultFor(QStringLiteral("/catalog.txt"), 1), nullptr);
    // The spared list covers this target at attempt 3, not only at the first attempt.
    QCOMPARE(always.faultFor(QStringLiteral("/cgi-bin/getfavorites.exe"), 3), nullptr);
}

void SampleServerFaults::chaosDrawsTheSameWhateverTheOrder()
{
    const ChaosPlan plan{.seed = 7, .rate = 0.5};
    const QStringList targets{catalogPath + QStringLiteral("?probe=0"), descriptionTarget,
                              QStringLiteral("/maps/image/zurich-1850.jpg")};
    // ChaosDraws counts attempts per target. faultOf gives the current attempt's draw, and
    // noteAnswered moves that target on to its next attempt.
    ChaosDraws inOrder(plan);
    ChaosDraws shuffled(plan);
    QMap<QString, QStringList> first;
    QMap<QString, QStringList> second;
    const auto draw = [](ChaosDraws &draws, const QString &target, QMap<QString, QStringList> &into) {
        const ChaosFault *fault = draws.faultOf(target);
        draws.noteAnswered(target);
        into[target] << (fault ? fault->name : QStringLiteral("none"));
    };
    // Round-robin: one request per target per round.
    for (int round = 0; round < 8; ++round) {
        for (const QString &target : targets)
            draw(inOrder, target, first);
    }
    // Target by target, in reverse order, eight requests each.
    for (qsizetype t = targets.size() - 1; t >= 0; --t) {
        for (int round = 0; round < 8; ++round)
            draw(shuffled, targets.at(t), second);
    }
    // Equal maps show that a draw depends only on the target and its attempt number, not on how
    // requests of different targets interleave.
    QCOMPARE(first, second);
    // Each target's requests draw apart: not the same fault eight times.
    for (const QStringList &faults : std::as_const(first))
        QVERIFY2(faults.count(faults.first()) < faults.size(), qPrintable(faults.join(u',')));
}

void SampleServerFaults::chaosGivesEachRequestItsDraw()
{
    // Every request gets a fault. Two targets whose first three draws are
    // error statuses show which draw each request got.
    const QStringList targets = catalogTargetsWhere(2, [](const QString &target) {
        return statusDrawn(target, 1) && statusDrawn(target, 2) && statusDrawn(target, 3);
    });
    server->server().setChaos(everyRequest);
    QCOMPARE(fetch(targets[0]).status, statusDrawn(targets[0], 1));
    QCOMPARE(fetch(targets[1]).status, statusDrawn(targets[1], 1));
    // targets[1] reaches its second attempt while targets[0] is still at its first, so the
    // attempts are counted per target.
    QCOMPARE(fetch(targets[1]).status, statusDrawn(targets[1], 2));
    // A target's own fault goes first, and its request counts all the same.
    server->server().setFault(targets[0], Fault::body("own").times(1));
    // The target's own fault answers this request, yet it counts as attempt 2, so the next request
    // draws attempt 3.
    QCOMPARE(fetch(targets[0]).body, QByteArray("own"));
    QCOMPARE(fetch(targets[0]).status, statusDrawn(targets[0], 3));
}

// A request whose client leaves before it is answered is logged unanswered,
// with its connection and how long it waited, and does not count as an
// attempt: the target's next request gets the same draw. (A client that
// leaves a request it fetched ahead and asks again meets what it would
// have met had it asked once.)
void SampleServerFaults::unansweredRequestKeepsItsDraw()
{
    // A target whose first two draws are different error statuses.
    const QString target = catalogTargetsWhere(1, [](const QString &candidate) {
        // Two different statuses, so a repeat of draw 1 can be told apart from draw 2.
        return statusDrawn(candidate, 1) && statusDrawn(candidate, 2) && statusDrawn(candidate, 1) != statusDrawn(candidate, 2);
    }).constFirst();
    server->server().setChaos(everyRequest);
    // Holding the first request keeps it unanswered while its client leaves.
    server->server().setFault(target, Fault::hold().times(1));
    {
        HttpProbe::RawConnection leaving(server->server().port());
        QCOMPARE(heldAfter([&] { leaving.sendGet(target.toLatin1()); }), target);
    } // closed while its answer is held
    // The release waits until the log records when the client left, so the server knows the client
    // is gone before it tries to answer.
    QTRY_VERIFY(server->server().loggedRequests().value(0).leftAfterMs.has_value());
    server->server().releaseHeld(); // its client has gone: nothing is answered

    // Draw 1 again: the abandoned request did not use up the first attempt.
    QCOMPARE(fetch(target).status, statusDrawn(target, 1));
    QCOMPARE(fetch(target).status, statusDrawn(target, 2));
    const QList<LoggedRequest> log = server->server().loggedRequests();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].target, target);
    // Connections count from 1, and the abandoned request came on the first.
    QCOMPARE(log[0].connection, qint64(1));
    QCOMPARE(log[0].answered, false);
    QCOMPARE(log[1].answered, true);
    QCOMPARE(log[1].leftAfterMs, std::nullopt);
    QCOMPARE(log[0].attempt, 1);
    QCOMPARE(log[1].attempt, 1);
    QCOMPARE(log[2].attempt, 2);
    // The answered log leaves out the abandoned request, while requestLog lists all three.
    QCOMPARE(server->server().answeredRequestLog(), QStringList({target, target}));
    QCOMPARE(server->server().requestLog(), QStringList({target, target, target}));
}

// Two requests of one target under way at once both draw the attempt they
// arrive at, and the log says so: replayed in arrival order, answered one
// after the other, they would have been taken for the first and second
// attempt, and the request after them for the third.
void SampleServerFaults::requestsUnderWayAtOnceDrawTheSameAttempt()
{
    const QString target = catalogTargetsWhere(1, [](const QString &candidate) {
        // A status at draw 3 that differs from draw 2, so the final answer shows whether the third
        // attempt was counted rather than the second.
        return statusDrawn(candidate, 3) != 0 && statusDrawn(candidate, 2) != statusDrawn(candidate, 3);
    }).constFirst();
    server->server().setChaos(everyRequest);
    // Both requests are held and announced before either is released, so they are under way at the
    // same time.
    server->server().setFault(target, Fault::hold().times(2));
    HttpProbe::RawConnection first(server->server().port());
    QCOMPARE(heldAfter([&] { first.sendGet(target.toLatin1()); }), target);
    HttpProbe::RawConnection second(server->server().port());
    QCOMPARE(heldAfter([&] { second.sendGet(target.toLatin1()); }), target);
    server->server().releaseHeld();
    // The hold answers with the file itself, so both requests get 200 rather than a chaos status.
    QCOMPARE(first.readAnswer().status, 200);
    QCOMPARE(second.readAnswer().status, 200);

    // Two requests went before, so this one is the third attempt.
    QCOMPARE(fetch(target).status, statusDrawn(target, 3));
    const QList<LoggedRequest> log = server->server().loggedRequests();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].answered, true);
    QCOMPARE(log[1].answered, true);
    QCOMPARE(log[0].attempt, 1);
    // Both concurrent requests record attempt 1, the attempt they arrived at.
    QCOMPARE(log[1].attempt, 1);
    QCOMPARE(log[2].attempt, 3);
    // Replayed in arrival order, the two answered entries stand for two attempts of the target,
    // matching the comment above this test.
    QCOMPARE(RequestLog::answeredAttemptsOf(log), QStringList({target, target}));
}

// A QCoreApplication drives the event loops that the waits in these tests rely on; no GUI is
// created.
QTEST_GUILESS_MAIN(SampleServerFaults)
#include "tst_sample_server_faults.moc"
