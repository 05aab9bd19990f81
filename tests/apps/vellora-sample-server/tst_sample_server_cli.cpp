// The vellora-sample-server program: its first output line, its options and a
// clean stop on SIGTERM and SIGINT.

#include "HttpProbe.h"
#include "TestFiles.h"
#include "ServerThread.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Far above any real start-up; only keeps a broken program from hanging the test.
constexpr int guardMs = 30000;

} // namespace

class SampleServerProgram : public QObject
{
    Q_OBJECT

private slots:
    void printsTheUrlFirstAndServes_data();
    void printsTheUrlFirstAndServes();
    void servesASyntheticSet();
    void appliesFaultOptions();
    void writesTheRequestLogWhenStopped();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void printsHelp();

private:
    // Starts the program and reads its first line; empty when it did not start.
    QString start(QProcess &process, const QStringList &arguments);
    void stop(QProcess &process, int signal);

    QNetworkAccessManager manager;
};

QString SampleServerProgram::start(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QStringLiteral(VELLORA_SAMPLE_SERVER_PROGRAM));
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(guardMs))
        return {};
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
    QByteArray expectedCatalog = TestFiles::fileBytes(ServerThread::sampleDataRoot() + QStringLiteral("/catalog.txt"));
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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("VELLORA_SAMPLE_DATA"));
        process.setProcessEnvironment(environment);
    }

    const QString url = start(process, arguments);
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
    const QString url = start(process, {QStringLiteral("--synthetic"), QStringLiteral("12"),
                                        QStringLiteral("--collections"), QStringLiteral("3")});
    QVERIFY(!url.isEmpty());
    const HttpProbe::Answer page = HttpProbe::get(manager, url + QStringLiteral("/cgi-bin/getfavorites.exe"));
    QVERIFY(page.body.contains("<!--start of data-->\n0 12 0\r\n"));
    QCOMPARE(page.body.count(" \r\n"), 12);
    QCOMPARE(HttpProbe::get(manager, url + QStringLiteral("/synth3/index/etc/config.txt")).status, 200);
    manager.clearConnectionCache();
    stop(process, SIGTERM);
}

void SampleServerProgram::appliesFaultOptions()
{
    QProcess process;
    const QString url = start(process, {QStringLiteral("--fault"), QStringLiteral("/catalog.txt=status:503"),
                                        QStringLiteral("--fault"), QStringLiteral("/old=redirect:/catalog.txt")});
    QVERIFY(!url.isEmpty());
    QCOMPARE(HttpProbe::get(manager, url + QStringLiteral("/catalog.txt")).status, 503);
    const HttpProbe::Answer moved = HttpProbe::get(manager, url + QStringLiteral("/old"));
    QCOMPARE(moved.status, 302);
    QCOMPARE(moved.headers.value("location"), QByteArray("/catalog.txt"));
    manager.clearConnectionCache();
    stop(process, SIGTERM);
}

void SampleServerProgram::writesTheRequestLogWhenStopped()
{
    QTemporaryDir folder;
    const QString logFile = folder.filePath(QStringLiteral("requests.log"));
    QProcess process;
    const QString url = start(process, {QStringLiteral("--request-log"), logFile});
    QVERIFY(!url.isEmpty());
    HttpProbe::get(manager, url + QStringLiteral("/catalog.txt"));
    HttpProbe::get(manager, url + QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101"));
    manager.clearConnectionCache();
    QVERIFY(!QFile::exists(logFile));
    stop(process, SIGTERM);
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("/catalog.txt\n/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101\n"));
}

void SampleServerProgram::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad port") << QStringList{QStringLiteral("--port"), QStringLiteral("x")} << "Invalid port";
    QTest::newRow("bad fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("/a=boom")} << "Invalid --fault";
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
    for (const char *option : {"--root", "--host", "--port", "--synthetic", "--collections", "--delay-all", "--fault",
                               "--request-log"})
        QVERIFY2(help.contains(option), option);
}

QTEST_GUILESS_MAIN(SampleServerProgram)
#include "tst_sample_server_cli.moc"
