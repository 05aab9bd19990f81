// The user's own list of servers, as the program in its windows keeps it from
// one run to the next: two runs of vellora-import with one configuration
// folder (XDG_CONFIG_HOME), a user at the keyboard answering the pages.

#include "ImportProcess.h"
#include "ServerThread.h"
#include "TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestRememberedServers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serverTypedInOneRunIsOfferedInTheNext();
    void sampleRunKeepsItsServerOutOfTheUsersList();

private:
    // Runs the program in the test's work folder: its home and its
    // configuration folder are the same for every run of a test.
    std::unique_ptr<ImportProcess> runImport(const QStringList &arguments, const QString &typedUrl = {});
    QString m_sampleData; // the bundled server's data, when not the sample
    QString serverOf(const QString &out) const;
    QString offered(const ImportProcess &run) const;

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ServerThread> m_server;
};

void TestRememberedServers::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    m_server = std::make_unique<ServerThread>();
    m_sampleData.clear();
}

void TestRememberedServers::cleanup()
{
    m_server.reset();
    m_work.reset();
}

std::unique_ptr<ImportProcess> TestRememberedServers::runImport(const QStringList &arguments, const QString &typedUrl)
{
    auto run = std::make_unique<ImportProcess>(m_work->path());
    QProcessEnvironment env = run->process().processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!typedUrl.isEmpty())
        env.insert(QStringLiteral("VELLORA_TYPE_URL"), typedUrl);
    if (!m_sampleData.isEmpty())
        env.insert(QStringLiteral("VELLORA_SAMPLE_DATA"), m_sampleData);
    run->process().setProcessEnvironment(env);
    if (!run->run(arguments))
        return nullptr;
    return run;
}

QString TestRememberedServers::serverOf(const QString &out) const
{
    const QByteArray manifest = TestFiles::fileBytes(m_work->filePath(out + QStringLiteral("/manifest.json")));
    return QJsonDocument::fromJson(manifest).object().value(QStringLiteral("server")).toString();
}

// The welcome page's line: what its box showed and the entries it offered.
QString TestRememberedServers::offered(const ImportProcess &run) const
{
    return run.out().split(u'\n').filter(QStringLiteral("offered: ")).join(u'\n');
}

void TestRememberedServers::serverTypedInOneRunIsOfferedInTheNext()
{
    // Were a sample server started, it would find no data and say so.
    m_sampleData = m_work->filePath(QStringLiteral("no-data"));
    const QString server = m_server->baseUrl();

    // The first time: nothing remembered, nothing offered; the user types
    // the server's address without its scheme.
    const auto first = runImport({QStringLiteral("--out"), QStringLiteral("first")}, server.mid(7));
    QVERIFY(first);
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(offered(*first), QStringLiteral("offered: http:// []"));
    const QString summary = QStringLiteral("Imported 16 items (20 files) from %1 into first.").arg(server);
    QCOMPARE(first->out().split(u'\n').filter(QStringLiteral("message: ")),
             QStringList{QStringLiteral("message: vellora-import: ") + summary});
    QCOMPARE(serverOf(QStringLiteral("first")), server);
    QVERIFY(QFileInfo(m_work->filePath(QStringLiteral("home/.config/Tarnwick/Vellora.conf"))).isFile());

    // The next time it is offered, shown and ready for Next; as a host
    // that shows the result itself, without the closing box.
    const auto second = runImport({QStringLiteral("--out"), QStringLiteral("second"), QStringLiteral("--no-closing-message")});
    QVERIFY(second);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(offered(*second), QStringLiteral("offered: %1 [%1]").arg(server));
    QCOMPARE(second->out().split(u'\n').filter(QStringLiteral("message: ")), QStringList());
    QCOMPARE(serverOf(QStringLiteral("second")), server);
}

void TestRememberedServers::sampleRunKeepsItsServerOutOfTheUsersList()
{
    const QString server = m_server->baseUrl();
    const auto typed = runImport({QStringLiteral("--out"), QStringLiteral("typed"), QStringLiteral("--no-closing-message")},
                                 server);
    QVERIFY(typed);
    QCOMPARE(typed->exitCode(), 0);

    // The sample server is offered alone, ready for Next.
    const auto sample = runImport({QStringLiteral("--sample"), QStringLiteral("--out"), QStringLiteral("sample"),
                                   QStringLiteral("--no-closing-message")});
    QVERIFY(sample);
    QCOMPARE(sample->exitCode(), 0);
    const QString sampleServer = serverOf(QStringLiteral("sample"));
    QVERIFY2(sampleServer.startsWith(QStringLiteral("http://127.0.0.1:")) && sampleServer != server,
             qPrintable(sampleServer));
    QCOMPARE(offered(*sample), QStringLiteral("offered: %1 [%1]").arg(sampleServer));

    // The user's list is as the first run left it.
    const auto after = runImport({QStringLiteral("--out"), QStringLiteral("after"), QStringLiteral("--no-closing-message")});
    QVERIFY(after);
    QCOMPARE(after->exitCode(), 0);
    QCOMPARE(offered(*after), QStringLiteral("offered: %1 [%1]").arg(server));
}

QTEST_GUILESS_MAIN(TestRememberedServers)
#include "tst_remembered_servers.moc"
