// vellora-import interrupted while the server keeps a request unanswered:
// Ctrl-C and SIGTERM abandon the request at once and end the run, which
// writes nothing and leaves nothing behind, also when the signal comes again
// while the run ends; what a killed run leaves is removed by the next run,
// never what a run under way holds.

#include "ImportProcess.h"
#include "ServerThread.h"
#include "TestFiles.h"

#include "Fault.h"
#include "SampleServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

const QString kFavorites = QStringLiteral("/cgi-bin/getfavorites.exe");
// The sample data's first favourite: Historic Maps, record 101.
const QString kFirstDescription = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");
const QString kFirstObject = QStringLiteral("/maps/image/zurich-1850.jpg");

// The sixth favourite, after three compound objects.
const QString kSixthDescription = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/botanical&QELPSHOWHIDE=yes&QELPPTR=202");

const QString kNotFinished = QStringLiteral("vellora-import: the import did not finish; nothing was written.");
const QString kInterrupted = QStringLiteral("vellora-import: interrupted; nothing was written.");

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Waits in an event loop until the server holds a request; false when the guard ran out.
bool waitForHeld(SampleServer &server)
{
    bool held = false;
    QEventLoop loop;
    QObject::connect(&server, &SampleServer::requestHeld, &loop, [&] {
        held = true;
        loop.quit();
    });
    QTimer::singleShot(ImportProcess::kGuardMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

// Waits in an event loop until `channel` of the program has shown `text`
// (nothing of it is consumed); false when the guard ran out.
bool waitForText(QProcess &process, QProcess::ProcessChannel channel, const QString &text)
{
    const auto shown = [&] {
        process.setReadChannel(channel);
        return QString::fromUtf8(process.peek(process.bytesAvailable())).contains(text);
    };
    QEventLoop loop;
    const auto arrived = channel == QProcess::StandardError ? &QProcess::readyReadStandardError
                                                            : &QProcess::readyReadStandardOutput;
    QObject::connect(&process, arrived, &loop, [&] {
        if (shown())
            loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ImportProcess::kGuardMilliseconds, &loop, &QEventLoop::quit);
    if (!shown())
        loop.exec();
    return shown();
}

// A slide builder that says when it starts and when it is asked to stop,
// and then keeps its program waiting until the test ends it: it stands for
// LibreOffice taking its time to close.
const QByteArray kLingeringBuilder = R"py(#!/usr/bin/python3
import os, signal
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
print("builder", os.getpid(), "building", flush=True)
signal.sigwait({signal.SIGTERM})
print("builder", os.getpid(), "stopping", flush=True)
signal.sigwait({signal.SIGTERM})
raise SystemExit(1)
)py";

} // namespace

class TestImportInterruption : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signalDuringAHeldRequestEndsTheRun_data();
    void signalDuringAHeldRequestEndsTheRun();
    void signalAgainAsTheRunEndsLeavesNothing_data();
    void signalAgainAsTheRunEndsLeavesNothing();
    void signalAgainWhileTheDeckStopsLeavesNothing();
    void leftoversOfAKilledRunGoWithTheNextRun();

private:
    QStringList arguments(const QString &out) const;

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ServerThread> m_server;
};

void TestImportInterruption::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ServerThread>();
}

void TestImportInterruption::cleanup()
{
    m_server.reset();
    m_work.reset();
}

QStringList TestImportInterruption::arguments(const QString &out) const
{
    // The held request must be the last one the run makes: nothing is fetched ahead.
    return {QStringLiteral("--unattended"), QStringLiteral("--sequential"), QStringLiteral("--server"), m_server->baseUrl(),
            QStringLiteral("--settings"), m_work->filePath(QStringLiteral("settings")), QStringLiteral("--out"), out};
}

void TestImportInterruption::signalDuringAHeldRequestEndsTheRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("lastLine");

    for (const auto &[name, signal] : {std::pair{"Ctrl-C", SIGINT}, std::pair{"SIGTERM", SIGTERM}}) {
        QTest::addRow("%s while the favourites are asked for", name) << signal << kFavorites << kNotFinished;
        QTest::addRow("%s while a description is awaited", name) << signal << kFirstDescription << kNotFinished;
        // Objects are read after the wizard, while the output folder is assembled.
        QTest::addRow("%s while an object is awaited", name) << signal << kFirstObject << kInterrupted;
    }
}

void TestImportInterruption::signalDuringAHeldRequestEndsTheRun()
{
    QFETCH(int, signal);
    QFETCH(QString, held);
    QFETCH(QString, lastLine);
    SampleServer &server = m_server->server();
    // Never answered: only abandoning the request ends the wait.
    server.setFault(held, Fault::hold());
    const QString out = m_work->filePath(QStringLiteral("out"));
    ImportProcess run(m_work->path());
    run.start(arguments(out));
    QVERIFY(waitForHeld(server));

    ::kill(run.pid(), signal);

    QVERIFY(run.waitForEnd());
    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(run.out(), QString());
    const QStringList lines = run.err().split(u'\n');
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{lastLine, QString()}));
    QCOMPARE(run.err().count(QStringLiteral("vellora-import:")), 1);
    QVERIFY2(!run.err().contains(QStringLiteral("Error")), qPrintable(run.err()));
    // The request was neither answered nor tried again, and nothing more was asked.
    const QStringList log = server.requestLog();
    QCOMPARE(log.constLast(), held);
    QCOMPARE(log.count(held), 1);
    // Nothing written, nothing left: no output, no folder being assembled,
    // no working folder with a file in it.
    QCOMPARE(entriesOf(m_work->path()), (QStringList{QStringLiteral("settings"), QStringLiteral("tmp")}));
    QCOMPARE(entriesOf(ImportProcess::userFolderOf(m_work->path())), QStringList());
}

void TestImportInterruption::signalAgainAsTheRunEndsLeavesNothing_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("Ctrl-C twice") << int(SIGINT) << int(SIGINT);
    QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(SIGTERM);
}

// A second signal while the run ends, after it has said so, and the working
// folder is still there (with compound documents in it): it is removed all
// the same, and the run ends as after one signal.
void TestImportInterruption::signalAgainAsTheRunEndsLeavesNothing()
{
    QFETCH(int, first);
    QFETCH(int, second);
    SampleServer &server = m_server->server();
    server.setFault(kSixthDescription, Fault::hold());
    const QString out = m_work->filePath(QStringLiteral("out"));
    ImportProcess run(m_work->path());
    run.start(arguments(out));
    QVERIFY(waitForHeld(server));
    const QStringList working = entriesOf(ImportProcess::userFolderOf(m_work->path()));
    QCOMPARE(working.size(), 2); // the run's working folder and its lock
    const QString runFolder = ImportProcess::userFolderOf(m_work->path()) + u'/' + working.constFirst();
    QVERIFY2(entriesOf(runFolder).contains(QStringLiteral("Rare Books_herbal.xml")),
             qPrintable(entriesOf(runFolder).join(u' ')));

    ::kill(run.pid(), first);
    QVERIFY(waitForText(run.process(), QProcess::StandardError, kNotFinished));
    if (run.process().state() == QProcess::Running) // else its number may be another process's by now
        ::kill(run.pid(), second);

    QVERIFY(run.waitForEnd());
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(run.err().endsWith(kNotFinished + u'\n'), qPrintable(run.err()));
    QCOMPARE(entriesOf(m_work->path()), (QStringList{QStringLiteral("settings"), QStringLiteral("tmp")}));
    QCOMPARE(entriesOf(ImportProcess::userFolderOf(m_work->path())), QStringList());
}

// Ctrl-C while the deck is built asks the slide builder to stop and waits
// until it has (it ends LibreOffice first); Ctrl-C again meanwhile does not
// end the program before it has removed its working folder. The import and
// its pictures for the slides were written before the deck and stay.
void TestImportInterruption::signalAgainWhileTheDeckStopsLeavesNothing()
{
    const QString builder = m_work->filePath(QStringLiteral("builder"));
    QFile file(builder);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kLingeringBuilder) == kLingeringBuilder.size());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString out = m_work->filePath(QStringLiteral("out"));
    ImportProcess run(m_work->path());
    QProcessEnvironment env = run.process().processEnvironment();
    env.insert(QStringLiteral("VELLORA_PYTHON"), builder);
    run.process().setProcessEnvironment(env);
    run.start(arguments(out) << QStringLiteral("--deck") << out + QStringLiteral("/deck.pptx"));
    QVERIFY(waitForText(run.process(), QProcess::StandardOutput, QStringLiteral(" building\n")));
    run.process().setReadChannel(QProcess::StandardOutput);
    const QString building = QString::fromUtf8(run.process().peek(run.process().bytesAvailable()));
    const pid_t builderPid = pid_t(building.section(u' ', 1, 1).toInt());
    QVERIFY2(builderPid > 0, qPrintable(building));

    ::kill(run.pid(), SIGINT);
    QVERIFY(waitForText(run.process(), QProcess::StandardOutput, QStringLiteral(" stopping\n")));
    ::kill(run.pid(), SIGINT);
    ::kill(builderPid, SIGTERM); // LibreOffice has closed

    QVERIFY(run.waitForEnd());
    QCOMPARE(run.exitCode(), 5);
    const QString pid = QString::number(builderPid);
    QCOMPARE(run.out(), QStringLiteral("builder %1 building\nbuilder %1 stopping\n"
                                       "Imported 16 items (20 files) from %2 into %3.\n")
                            .arg(pid, m_server->baseUrl(), out));
    QVERIFY2(run.err().endsWith(QStringLiteral("vellora-import: no deck was written: interrupted\n")), qPrintable(run.err()));
    QCOMPARE(entriesOf(out),
             (QStringList{QStringLiteral("manifest.json"), QStringLiteral("objects"), QStringLiteral("slide-pictures")}));
    QCOMPARE(entriesOf(m_work->path()),
             (QStringList{QStringLiteral("builder"), QStringLiteral("out"), QStringLiteral("settings"), QStringLiteral("tmp")}));
    QCOMPARE(entriesOf(ImportProcess::userFolderOf(m_work->path())), QStringList());
}

// A run killed while its output folder is assembled leaves that folder and
// its working folder behind. A run started meanwhile leaves them alone (the
// killed run is still alive then); the next run after its death removes them.
void TestImportInterruption::leftoversOfAKilledRunGoWithTheNextRun()
{
    SampleServer &server = m_server->server();
    server.setFault(kFirstObject, Fault::hold().times(1));
    const QString parent = m_work->filePath(QStringLiteral("imports"));
    const QString userFolder = ImportProcess::userFolderOf(m_work->path());
    ImportProcess killed(m_work->path());
    killed.start(arguments(parent + QStringLiteral("/killed")));
    QVERIFY(waitForHeld(server));
    const QStringList heldBack = entriesOf(parent);
    QCOMPARE(heldBack.size(), 2); // the folder being assembled and its lock
    QVERIFY2(heldBack.constFirst().startsWith(QStringLiteral(".vellora-import-")), qPrintable(heldBack.join(u' ')));
    QCOMPARE(heldBack.constLast(), heldBack.constFirst() + QStringLiteral(".lock"));
    const QStringList working = entriesOf(userFolder);
    QCOMPARE(working.size(), 2); // the run's working folder and its lock

    ImportProcess meanwhile(m_work->path());
    QVERIFY(meanwhile.run(arguments(parent + QStringLiteral("/meanwhile"))));
    QCOMPARE(meanwhile.exitCode(), 0);
    QCOMPARE(entriesOf(parent), QStringList(heldBack) << QStringLiteral("meanwhile"));
    QCOMPARE(entriesOf(userFolder), working);

    ::kill(killed.pid(), SIGKILL);
    QVERIFY(killed.waitForEnd());
    QCOMPARE(entriesOf(parent), QStringList(heldBack) << QStringLiteral("meanwhile"));

    ImportProcess next(m_work->path());
    QVERIFY(next.run(arguments(parent + QStringLiteral("/next"))));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(entriesOf(parent), (QStringList{QStringLiteral("meanwhile"), QStringLiteral("next")}));
    QCOMPARE(entriesOf(userFolder), QStringList());
    const QJsonObject manifest
        = QJsonDocument::fromJson(TestFiles::fileBytes(parent + QStringLiteral("/next/manifest.json"))).object();
    QCOMPARE(manifest.value(QStringLiteral("items")).toArray().size(), 16);
}

QTEST_MAIN(TestImportInterruption)
#include "tst_import_interruption.moc"
