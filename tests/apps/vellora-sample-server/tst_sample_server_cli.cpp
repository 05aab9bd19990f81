// The vellora-sample-server program: its first output line, its options and a
// clean stop on SIGTERM and SIGINT.

#include "Chaos.h"
#include "HttpProbe.h"
#include "RequestLog.h"
#include "TestFiles.h"
#include "ServerThread.h"
#include "SyntheticDataSource.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace {

// Far above any real start-up; only keeps a broken program from hanging the test.
constexpr int guardMs = 30000;

} // namespace

// SampleServerProgram drives the built program as a child process. Each test starts its own
// process, and those that serve requests stop it with a signal and require a normal exit with code
// 0.
class SampleServerProgram : public QObject
{
    Q_OBJECT

private slots:
    void printsTheUrlFirstAndServes_data();
    void printsTheUrlFirstAndServes();
    void servesASyntheticSet();
    void appliesFaultOptions();
    void appliesConnectionFaultsAndChaos();
    void writesTheRequestLogWhenStopped();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void printsHelp();

private:
    // Starts the program and reads its first line; empty when it did not start.
    QString start(QProcess &process, const QStringList &arguments);
    // Sends the signal straight to the child's process id. It then requires the child to finish
    // within guardMs with a normal exit and exit code 0, so a crash, a hang or a nonzero code
    // fails the calling test.
    void stop(QProcess &process, int signal);

    // Shared by every test. Each serving test calls clearConnectionCache before stop, so the
    // manager keeps no kept-alive connection to a process that is about to end.
    QNetworkAccessManager manager;
};

QString SampleServerProgram::start(QProcess &process, const QStringList &arguments)
{
    // VELLORA_SAMPLE_SERVER_PROGRAM is a preprocessor macro naming the program to run; it is not
    // defined in this file.
    process.setProgram(QStringLiteral(VELLORA_SAMPLE_SERVER_PROGRAM));
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(guardMs))
        return {};
    // waitForReadyRead may return with only part of a line buffered, so the loop waits again until
    // a whole line is there. A timeout at any point returns an empty string, which the callers
    // treat as a failed start.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(guardMs))
            return {};
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

void SampleServerProgram::stop(QProcess &process, int signal)
{
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(guardMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void SampleServerProgram::printsTheUrlFirstAndServes_data()
{
    // Two rows cover both data sources and both signals: --root with SIGTERM, and bundled data
    // with SIGINT.
    QTest::addColumn<bool>("explicitRoot");
    QTest::addColumn<int>("signal");
    QTest::newRow("--root, SIGTERM") << true << SIGTERM;
    QTest::newRow("bundled data, SIGINT") << false << SIGINT;
}

void SampleServerProgram::printsTheUrlFirstAndServes()
{
    QFETCH(bool, explicitRoot);
    QFETCH(int, signal);
    // --root serves a folder of its own; without it the bundled data is found
    // even when VELLORA_SAMPLE_DATA does not point at it.
    QTemporaryDir ownRoot;
    // Default expectation is the bundled catalogue, read from the same data root the in-process
    // server uses. The --root branch replaces it with a catalogue written by the test.
    QByteArray expectedCatalog = TestFiles::fileBytes(ServerThread::sampleDataRoot() + QStringLiteral("/catalog.txt"));
    // Port 0 leaves the choice of port to the program, so the port is known only from the printed
    // URL.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    QProcess process;
    if (explicitRoot) {
        expectedCatalog = ">Catalog\n/own\tOwn Collection\town\n";
        QFile catalog(ownRoot.filePath(QStringLiteral("catalog.txt")));
        QVERIFY(catalog.open(QIODevice::WriteOnly));
        catalog.write(expectedCatalog);
        catalog.close();
        arguments << QStringLiteral("--root") << ownRoot.path();
    } else {
        // Only a copy of the environment is changed, with VELLORA_SAMPLE_DATA removed, so the
        // program must locate its bundled data by itself.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("VELLORA_SAMPLE_DATA"));
        process.setProcessEnvironment(environment);
    }

    const QString url = start(process, arguments);
    // The first line must be exactly scheme, loopback address and port, with no path or trailing
    // slash, because the tests append paths such as "/catalog.txt" directly to it.
    QVERIFY2(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+$")).match(url).hasMatch(), qPrintable(url));

    const HttpProbe::Answer answer = HttpProbe::get(manager, url + QStringLiteral("/catalog.txt"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, expectedCatalog);
    manager.clearConnectionCache();
    stop(process, signal);
}

void SampleServerProgram::servesASyntheticSet()
{
    QProcess process;
    // --synthetic 12 with --collections 3 generates the set; the counts checked below depend on
    // the 12.
    const QString url = start(process, {QStringLiteral("--synthetic"), QStringLiteral("12"),
                                        QStringLiteral("--collections"), QStringLiteral("3")});
    QVERIFY(!url.isEmpty());
    const HttpProbe::Answer page = HttpProbe::get(manager, url + QStringLiteral("/cgi-bin/getfavorites.exe"));
    // The data header carries the count, "0 12 0". Each of the 12 favourite lines ends in space
    // plus CR LF, so " \r\n" occurs exactly 12 times.
    QVERIFY(page.body.contains("<!--start of data-->\n0 12 0\r\n"));
    QCOMPARE(page.body.count(" \r\n"), 12);
    QCOMPARE(HttpProbe::get(manager, url + QStringLiteral("/synth3/index/etc/config.txt")).status, 200);
    // The same bytes as the generated set makes them here, in a process of
    // another kind: nothing of the process goes into a picture.
    const QString image = QStringLiteral("/synth2/image/4.png");
    // A SyntheticDataSource built in the test process with the same 12 and 3 must yield the same
    // picture bytes that the program serves.
    QCOMPARE(HttpProbe::get(manager, url + image).body, SyntheticDataSource(12, 3).file(image).value());
    manager.clearConnectionCache();
    stop(process, SIGTERM);
}

void SampleServerProgram::appliesFaultOptions()
{
    QProcess process;
    // One --fault forces status 503 on a file that exists; the other redirects a path that has no
    // file at all.
    const QString url = start(process, {QStringLiteral("--fault"), QStringLiteral("/catalog.txt=status:503"),
                                        QStringLiteral("--fault"), QStringLiteral("/old=redirect:/catalog.txt")});
    QVERIFY(!url.isEmpty());
    QCOMPARE(HttpProbe::get(manager, url + QStringLiteral("/catalog.txt")).status, 503);
    const HttpProbe::Answer moved = HttpProbe::get(manager, url + QStringLiteral("/old"));
    QCOMPARE(moved.status, 302);
    // Header names in Answer are lower case, hence "location".
    QCOMPARE(moved.headers.value("location"), QByteArray("/catalog.txt"));
    manager.clearConnectionCache();
    stop(process, SIGTERM);
}

void SampleServerProgram::appliesConnectionFaultsAndChaos()
{
    // Every request draws a fault; the first connection's own fault goes
    // first, and its request counts all the same: the first target whose
    // second draw is an error status shows it on the second connection.
    const ChaosPlan plan{.seed = 9, .rate = 1};
    // Tries "?probe=0", "?probe=1" and so on under the plan matching "--chaos 9:1". It keeps the
    // first target whose fault at draw 2 is an error status; the loop ends only when one is found.
    QString target;
    for (int i = 0; target.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("/catalog.txt?probe=%1").arg(i);
        if (plan.faultFor(candidate, 2)->fault.kind == Fault::Kind::Status)
            target = candidate;
    }
    QProcess process;
    const QString url = start(process, {QStringLiteral("--chaos"), QStringLiteral("9:1"),
                                        QStringLiteral("--connection-fault"), QStringLiteral("1=status:418")});
    QVERIFY(!url.isEmpty());
    // Raw connections put each request on its own new TCP connection, whereas the manager would
    // reuse one; connection numbering depends on this.
    HttpProbe::RawConnection first(QUrl(url).port());
    first.sendGet(target.toLatin1());
    QCOMPARE(first.readAnswer().status, 418);
    HttpProbe::RawConnection second(QUrl(url).port());
    second.sendGet(target.toLatin1());
    // The expected status is computed in the test from the same seed and rate, not hard-coded.
    QCOMPARE(second.readAnswer().status, plan.faultFor(target, 2)->fault.status);
    stop(process, SIGTERM);
}

void SampleServerProgram::writesTheRequestLogWhenStopped()
{
    QTemporaryDir folder;
    // The log goes in a temporary folder. The program writes it only on stop, as the existence
    // check before stop shows.
    const QString logFile = folder.filePath(QStringLiteral("requests.log"));
    QProcess process;
    // The silent fault makes the server read that request and send nothing back; the log marks it
    // "unanswered".
    const QString url = start(process, {QStringLiteral("--request-log"), logFile, QStringLiteral("--fault"),
                                        QStringLiteral("/maps/index/etc/config.txt=silent")});
    QVERIFY(!url.isEmpty());
    {
        // A connection the server has read from already: the silent request
        // it sends next is read before the request of a connection opened
        // after it. It is left without an answer.
        HttpProbe::RawConnection first(QUrl(url).port());
        // Two requests for the same target on one connection are logged as attempt 1 and attempt
        // 2.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            first.sendGet("/catalog.txt");
            QCOMPARE(first.readAnswer().status, 200);
        }
        first.sendGet("/maps/index/etc/config.txt");
        // Sent on the manager's own connection while the silent request still has no answer; the
        // log must list it after the silent one.
        HttpProbe::get(manager, url + QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101"));
    }
    // The raw connection closed when its scope ended. Clearing the cache closes the manager's
    // connection as well, before anything is checked.
    manager.clearConnectionCache();
    // Before the stop signal no log file exists yet.
    QVERIFY(!QFile::exists(logFile));
    stop(process, SIGTERM);
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // One line per request, in the order read: the target, "attempt N", and "unanswered" for the
    // request that got no reply.
    QCOMPARE(log.readAll(), QByteArray("/catalog.txt attempt 1\n/catalog.txt attempt 2\n"
                                       "/maps/index/etc/config.txt attempt 1 unanswered\n"
                                       "/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101 attempt 1\n"));
    // Read back as it was written.
    const std::optional<QList<LoggedRequest>> read = RequestLog::read(logFile);
    QVERIFY(read);
    QCOMPARE(RequestLog::targetsOf(*read),
             QStringList({QStringLiteral("/catalog.txt"), QStringLiteral("/catalog.txt"),
                          QStringLiteral("/maps/index/etc/config.txt"),
                          QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101")}));
    // Only the silent request is left out, so three of the four count as answered.
    QCOMPARE(RequestLog::answeredTargetsOf(*read).size(), 3);
    QList<qint64> attempts;
    for (const LoggedRequest &request : std::as_const(*read))
        attempts << request.attempt;
    // Attempts are numbered per target: the repeated catalogue request is 2, every other request
    // is 1.
    QCOMPARE(attempts, QList<qint64>({1, 2, 1, 1}));
}

void SampleServerProgram::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row holds an argument list and a fragment that must appear on standard error.
    QTest::newRow("bad port") << QStringList{QStringLiteral("--port"), QStringLiteral("x")} << "Invalid port";
    QTest::newRow("bad fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("/a=boom")} << "Invalid --fault";
    QTest::newRow("connection 0") << QStringList{QStringLiteral("--connection-fault"), QStringLiteral("0=silent")}
                                  << "Invalid --connection-fault: 0=silent";
    QTest::newRow("connection fault without a kind")
        << QStringList{QStringLiteral("--connection-fault"), QStringLiteral("2")} << "Invalid --connection-fault: 2";
    QTest::newRow("chaos rate past 1") << QStringList{QStringLiteral("--chaos"), QStringLiteral("42:1.5")}
                                       << "Invalid --chaos: 42:1.5";
    QTest::newRow("chaos without a rate") << QStringList{QStringLiteral("--chaos"), QStringLiteral("42")}
                                          << "Invalid --chaos: 42";
    QTest::newRow("chaos with a negative seed") << QStringList{QStringLiteral("--chaos"), QStringLiteral("-1:0.1")}
                                                << "Invalid --chaos: -1:0.1";
    QTest::newRow("missing root") << QStringList{QStringLiteral("--root"), QStringLiteral("/nonexistent/vellora")}
                                  << "Data folder not found";
    QTest::newRow("bad host") << QStringList{QStringLiteral("--host"), QStringLiteral("not an address")}
                              << "Invalid --host";
}

void SampleServerProgram::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess process;
    process.start(QStringLiteral(VELLORA_SAMPLE_SERVER_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(guardMs));
    // Refused arguments end with exit code 2 and nothing on standard output, unlike --help, which
    // exits 0.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

void SampleServerProgram::printsHelp()
{
    QProcess process;
    process.start(QStringLiteral(VELLORA_SAMPLE_SERVER_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(guardMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    // Every listed option must be named in the help text; QVERIFY2 reports the missing one.
    for (const char *option : {"--root", "--host", "--port", "--synthetic", "--collections", "--delay-all", "--fault",
                               "--connection-fault", "--chaos", "--request-log"})
        QVERIFY2(help.contains(option), option);
}

QTEST_GUILESS_MAIN(SampleServerProgram)
#include "tst_sample_server_cli.moc"
