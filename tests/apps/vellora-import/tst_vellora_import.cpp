// vellora-import run as a program against the sample server: unattended, on
// a machine without a display, and rendering its pages.

#include "ServerThread.h"
#include "TestFiles.h"

#include "item/CompoundKind.h"
#include "platform/SettingsStore.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

// One favourite from favorites.txt: objectPath is the first space-separated field of its line,
// alias is that path up to its second slash. For "/maps/a.jpg", indexOf('/', 1) is 5, so the alias
// is "/maps".
struct SampleFavorite
{
    // Begins with a slash, so root + objectPath names the sample file whose bytes the server
    // should have sent.
    QString objectPath;
    // Key into catalogueNames() and the prefix of the collection's index/etc/config.txt path.
    QString alias;
};

// The sample user's favourites in the order the host numbers them: grouped
// by collection alias in order of first appearance, line order inside.
QList<SampleFavorite> favoritesInHostOrder(const QString &root)
{
    // The QMap below sorts by alias, so this list keeps the order in which each alias first
    // appears.
    QStringList aliases;
    QMap<QString, QList<SampleFavorite>> byAlias;
    const QString text = QString::fromUtf8(TestFiles::fileBytes(root + QStringLiteral("/favorites.txt")));
    // Lines are split on '\n' only; trimmed() also removes a trailing '\r' and surrounding blanks.
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // SectionSkipEmpty treats runs of spaces as one separator, so the extra spacing before
        // later fields changes nothing.
        const QString object = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
        // With no second slash, indexOf gives -1, and left(-1) returns the whole path, so the
        // alias is the path itself.
        const QString alias = object.left(object.indexOf(u'/', 1));
        if (!aliases.contains(alias))
            aliases << alias;
        byAlias[alias].append({object, alias});
    }
    QList<SampleFavorite> ordered;
    // Groups are joined in first-appearance order, and each keeps its line order. For lines /b/1,
    // /a/2, /b/3 the result is /b/1, /b/3, /a/2.
    for (const QString &alias : aliases)
        ordered += byAlias.value(alias);
    return ordered;
}

// The collection names of the sample catalogue, by alias.
QMap<QString, QString> catalogueNames(const QString &root)
{
    // Tab-separated lines: the first field is the alias (it starts with '/'), the second is the
    // collection name. Lines not starting with '/' are skipped, and a repeated alias keeps its
    // last name because insert replaces.
    QMap<QString, QString> names;
    const QString text = QString::fromUtf8(TestFiles::fileBytes(root + QStringLiteral("/catalog.txt")));
    for (const QString &line : text.split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 2 && line.startsWith(u'/'))
            names.insert(fields.at(0), fields.at(1));
    }
    return names;
}

// The server path of the first page of a compound object's XML.
QString firstPageAddress(const QString &xml)
{
    // A null kind means the XML is no compound object that CompoundKinds recognises. The empty
    // result then fails the check at the caller.
    const CompoundKind *kind = CompoundKinds::detect(xml);
    if (!kind)
        return {};
    // The address is the text from just after the first entryStart marker up to the next
    // addressEnd after it. For "x[S]/p/1.jpg[E]", with markers [S] and [E], it is "/p/1.jpg".
    const qsizetype start = xml.indexOf(kind->entryStart) + kind->entryStart.size();
    return xml.mid(start, xml.indexOf(kind->addressEnd, start) - start);
}

// The names of the fields a collection's configuration marks for display,
// read straight from the data folder: SEARCH in the seventh column, the
// line not hidden by HIDE in the eighth.
QStringList displayedFieldNames(const QString &configPath)
{
    // Columns come from ':'-separated config lines. Lines starting with '#' or '*', and lines with
    // fewer than nine columns, are skipped. The name is column 0.
    QStringList names;
    const QStringList lines = QString::fromUtf8(TestFiles::fileBytes(configPath)).split(u'\n');
    for (const QString &line : lines) {
        const QStringList columns = line.trimmed().split(u':');
        if (line.startsWith(u'#') || line.startsWith(u'*') || columns.size() < 9)
            continue;
        // A field is kept only when column 6 is exactly SEARCH and column 7 is anything but HIDE.
        // Order follows the file, which the manifest's metadata order is compared against.
        if (columns.at(6) == u"SEARCH" && columns.at(7) != u"HIDE")
            names.append(columns.at(0));
    }
    return names;
}

// Field names in array order; an entry without a "name" gives an empty string rather than being
// dropped.
QStringList namesOf(const QJsonArray &metadata)
{
    QStringList names;
    for (const QJsonValue &field : metadata)
        names.append(field.toObject().value(QStringLiteral("name")).toString());
    return names;
}

} // namespace

// Each test starts the built program as a separate process through run(), inside a fresh temporary
// folder, with a fresh sample server on its own thread.
class TestVelloraImport : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every _data row, and cleanup after, so no
    // state carries from one row to the next.
    void init();
    void cleanup();

    void fullImportListsEveryItemInHostOrderWithTheServersBytes();
    // Each _data function fills the rows that the same-named test reads with QFETCH; the test runs
    // once per row.
    void summaryCheckBoxes_data();
    void summaryCheckBoxes();
    void noServerEndsWithTheMessageAndWritesNothing();
    void unsupportedHostVersion();
    void ctrlCDuringLoadingWritesNothing();
    void embeddedServerLeavesTheUsersSettingsAlone_data();
    void embeddedServerLeavesTheUsersSettingsAlone();
    void noDisplayRunsUnattended_data();
    void noDisplayRunsUnattended();
    void renderPagesWritesEveryPage();
    void damagedSettingsFileIsSetAside_data();
    void damagedSettingsFileIsSetAside();
    void loneSurrogatesBecomeReplacementCharacters();
    void usageErrors_data();
    void usageErrors();
    void noServerToAskFor_data();
    void noServerToAskFor();
    void helpDocumentsEveryOption();
    void versionIsTheProjects();

private:
    // The outcome of one run. exitCode stays -1 when the program did not finish in time or ended
    // abnormally, so neither case can pass as an exit code of 0.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Blocks until the program exits or the timeout passes, then returns its exit code and decoded
    // output.
    Run run(const QStringList &arguments);
    QProcessEnvironment environment() const;
    // Parses dir/manifest.json; unparsable or missing content gives an empty object, so every
    // value() lookup on it is undefined.
    QJsonObject manifest(const QString &dir) const;

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ServerThread> m_server;
    // Passed with --settings; only a path here, the folder is not created by init.
    QString m_settings;
    // Passed with --out. Several tests check that it still does not exist after a failed run.
    QString m_out;
    // Merged after the defaults in environment(), so any entry here overrides HOME,
    // XDG_CONFIG_HOME or VELLORA_SAMPLE_DATA.
    QProcessEnvironment m_extraEnvironment; // set over the test's own environment
    // Removed last, so a name listed here is absent even if a default or m_extraEnvironment set
    // it.
    QStringList m_removedEnvironment;       // taken out of it
};

void TestVelloraImport::init()
{
    // A new QTemporaryDir per test; its folder and contents are deleted when it is destroyed in
    // cleanup.
    m_work = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ServerThread>();
    m_settings = m_work->filePath(QStringLiteral("settings"));
    m_out = m_work->filePath(QStringLiteral("out"));
    // The test object lives across all test functions, so overrides set by one row must be cleared
    // here.
    m_extraEnvironment.clear();
    m_removedEnvironment.clear();
}

void TestVelloraImport::cleanup()
{
    // Stops the server before the work folder is deleted.
    m_server.reset();
    m_work.reset();
}

// A home of the test's own, so that nothing reaches the user's settings.
QProcessEnvironment TestVelloraImport::environment() const
{
    // Starts from the test's own environment, so display variables pass through unless
    // m_removedEnvironment takes them out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_work->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_work->filePath(QStringLiteral("home/.config")));
    // Points the bundled sample server of --sample runs at the same data root the expectations are
    // built from.
    env.insert(QStringLiteral("VELLORA_SAMPLE_DATA"), ServerThread::sampleDataRoot());
    // insert() with a whole environment overwrites names already present.
    env.insert(m_extraEnvironment);
    for (const QString &name : m_removedEnvironment)
        env.remove(name);
    return env;
}

TestVelloraImport::Run TestVelloraImport::run(const QStringList &arguments)
{
    // Stack-local: if the wait times out, destroying the QProcess kills the program before run()
    // returns.
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(m_work->path());
    // VELLORA_IMPORT_EXE is a compile-time string naming the built program.
    process.start(QStringLiteral(VELLORA_IMPORT_EXE), arguments);
    Run result;
    // 240000 ms is four minutes. On timeout the default Run is returned, with exitCode -1 and
    // empty out and err.
    if (!process.waitForFinished(240000))
        return result;
    // A crash or signal gives CrashExit, whose exit code is meaningless; it is reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Both pipes are read only after exit; QProcess buffers them meanwhile, so nothing is lost.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QJsonObject TestVelloraImport::manifest(const QString &dir) const
{
    // Used both for manifests under m_out and for the timestamped folders made by --sample runs.
    return QJsonDocument::fromJson(TestFiles::fileBytes(dir + QStringLiteral("/manifest.json"))).object();
}

void TestVelloraImport::fullImportListsEveryItemInHostOrderWithTheServersBytes()
{
    const Run result = run({QStringLiteral("--unattended"), QStringLiteral("--server"), m_server->baseUrl(),
                            QStringLiteral("--settings"), m_settings, QStringLiteral("--out"), m_out});

    QCOMPARE(result.exitCode, 0);
    // Exactly one newline on stdout: the one-line summary and nothing else.
    QCOMPARE(result.out.count(u'\n'), 1);
    QVERIFY2(result.out.startsWith(QStringLiteral("Imported ")), qPrintable(result.out));

    const QString root = ServerThread::sampleDataRoot();
    const QList<SampleFavorite> favorites = favoritesInHostOrder(root);
    const QMap<QString, QString> collectionNames = catalogueNames(root);
    // Every later check reads this manifest; the favourites and names it is compared with come
    // from the data files themselves, not from the server.
    const QJsonObject m = manifest(m_out);
    QCOMPARE(m.value(QStringLiteral("finished")).toBool(), true);
    QCOMPARE(m.value(QStringLiteral("displayTitle")).toBool(), true);
    QCOMPARE(m.value(QStringLiteral("displayMetadata")).toBool(), true);
    QCOMPARE(m.value(QStringLiteral("server")).toString(), m_server->baseUrl());
    const QJsonArray items = m.value(QStringLiteral("items")).toArray();
    // Items are then compared with favourites position by position, so any other order fails even
    // with the same set.
    QCOMPARE(items.size(), favorites.size());
    int compounds = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const SampleFavorite &favorite = favorites.at(i);
        // Item indexes count from 1; page indexes below count from 0.
        QCOMPARE(item.value(QStringLiteral("index")).toInt(), int(i + 1));
        const QString file = item.value(QStringLiteral("file")).toString();
        // The file must be relative, so the output folder can be moved with its contents.
        QVERIFY2(!file.isEmpty() && !QDir::isAbsolutePath(file), qPrintable(file));
        // Byte-for-byte equal to the sample file the server serves, so nothing was re-encoded on
        // the way.
        QCOMPARE(TestFiles::fileBytes(m_out + u'/' + file), TestFiles::fileBytes(root + favorite.objectPath));
        QCOMPARE(item.value(QStringLiteral("collection")).toString(), collectionNames.value(favorite.alias));
        QVERIFY(!item.value(QStringLiteral("title")).toString().isEmpty());
        const QJsonArray metadata = item.value(QStringLiteral("metadata")).toArray();
        QVERIFY(!metadata.isEmpty());
        // The metadata names and their order must match the fields the collection's config marks
        // for display.
        QCOMPARE(namesOf(metadata), displayedFieldNames(root + favorite.alias + QStringLiteral("/index/etc/config.txt")));
        // The first metadata value doubles as the item's title.
        QCOMPARE(metadata.at(0).toObject().value(QStringLiteral("value")).toString(),
                 item.value(QStringLiteral("title")).toString());

        const QJsonArray pages = item.value(QStringLiteral("pages")).toArray();
        // Only items whose mediaType is XML are compound objects with pages; every other item must
        // list none.
        if (item.value(QStringLiteral("mediaType")).toString() != u"XML") {
            QCOMPARE(pages.size(), 0);
            continue;
        }
        // A compound object brings its default page: the first, with the
        // object's own title and description.
        ++compounds;
        // Exactly one page, the default, is fetched per compound object.
        QCOMPARE(pages.size(), 1);
        const QJsonObject page = pages.at(0).toObject();
        QCOMPARE(page.value(QStringLiteral("index")).toInt(), 0);
        QCOMPARE(page.value(QStringLiteral("title")).toString(), item.value(QStringLiteral("title")).toString());
        QCOMPARE(page.value(QStringLiteral("metadata")).toArray(), metadata);
        // The expected page file is found by reading the object's XML from the data folder,
        // independent of what the program wrote.
        const QString address = firstPageAddress(QString::fromUtf8(TestFiles::fileBytes(root + favorite.objectPath)));
        QVERIFY(!address.isEmpty());
        QCOMPARE(TestFiles::fileBytes(m_out + u'/' + page.value(QStringLiteral("file")).toString()), TestFiles::fileBytes(root + address));
    }
    // At least one compound item must appear, or the page checks above never ran.
    QVERIFY(compounds > 0);

    // The URL is remembered as Next remembers it.
    qvRegUtils::setStoreFolder(m_settings);
    // With the store folder pointed at --settings, this reads the stored URL value the program
    // wrote there.
    const qvRegUtils::StoredText stored = qvRegUtils::qvRegStrRead(
        QStringLiteral("Software\\Microsoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora"), QStringLiteral("URL"));
    // Restores the default store folder so later tests in this process do not read from a deleted
    // folder.
    qvRegUtils::setStoreFolder(QString());
    QCOMPARE(stored.text, m_server->baseUrl());
}

// Each row turns off one or both checkboxes; the case with both on is the first test.
void TestVelloraImport::summaryCheckBoxes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("metadata");
    QTest::newRow("--no-title") << QStringList{QStringLiteral("--no-title")} << false << true;
    QTest::newRow("--no-metadata") << QStringList{QStringLiteral("--no-metadata")} << true << false;
    QTest::newRow("both") << QStringList{QStringLiteral("--no-title"), QStringLiteral("--no-metadata")} << false << false;
}

void TestVelloraImport::summaryCheckBoxes()
{
    QFETCH(QStringList, options);
    QFETCH(bool, title);
    QFETCH(bool, metadata);
    // The server URL typed without a scheme, as a user may type it.
    const Run result = run(QStringList{QStringLiteral("--unattended"), QStringLiteral("--server"),
                                       m_server->baseUrl().mid(7), QStringLiteral("--settings"), m_settings,
                                       QStringLiteral("--out"), m_out}
                           + options);

    QCOMPARE(result.exitCode, 0);
    const QJsonObject m = manifest(m_out);
    QCOMPARE(m.value(QStringLiteral("displayTitle")).toBool(), title);
    QCOMPARE(m.value(QStringLiteral("displayMetadata")).toBool(), metadata);
    QCOMPARE(m.value(QStringLiteral("server")).toString(), m_server->baseUrl());
}

void TestVelloraImport::noServerEndsWithTheMessageAndWritesNothing()
{
    // Listening on port 0 takes a free port; closing it again leaves a local address that very
    // likely refuses connections.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    const Run result = run({QStringLiteral("--unattended"), QStringLiteral("--server"), address,
                            QStringLiteral("--settings"), m_settings, QStringLiteral("--out"), m_out});

    // Exit code 1 means the run was attempted and failed; code 2 in usageErrors means the
    // arguments were rejected.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.split(u'\n').contains(
                 QStringLiteral("Error: Could not find a Vellora Server.  Please check the URL and try again.")),
             qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(m_out));
    // No entry whose name contains ".vellora-import" may remain in the working folder after the
    // failure.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".vellora-import")),
             QStringList());
}

// Host version 12 is refused before any network traffic: the request log must be empty.
void TestVelloraImport::unsupportedHostVersion()
{
    const Run result = run({QStringLiteral("--unattended"), QStringLiteral("--server"), m_server->baseUrl(),
                            QStringLiteral("--settings"), m_settings, QStringLiteral("--host-version"),
                            QStringLiteral("12"), QStringLiteral("--out"), m_out});

    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.split(u'\n').contains(
        QStringLiteral("Error: The Slidewright only support Powerpoint 2000, XP and 2003.")));
    // An empty request log proves the refusal came before any request reached the server.
    QCOMPARE(m_server->server().requestLog(), QStringList());
    QVERIFY(!QFileInfo::exists(m_out));
}

void TestVelloraImport::ctrlCDuringLoadingWritesNothing()
{
    // The first description is held at the server and never answered, so
    // the signal comes while the first favourite is being added, and only
    // abandoning the request ends the wait.
    SampleServer &server = m_server->server();
    // Only the first request to the description program is held unanswered; times(1) leaves later
    // ones to be served normally.
    server.setFault(QStringLiteral("/cgi-bin/desc.exe"), Fault::hold().times(1));
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(m_work->path());
    QStringList held;
    // Context object for the connection: it is destroyed at the end of the function, so the
    // lambda's captured references to process and held can never be called after they are gone.
    QObject whileRunning;
    // The hold is the sign that the program is mid-request; SIGINT is sent at exactly that moment.
    connect(&server, &SampleServer::requestHeld, &whileRunning, [&](const QString &target) {
        held << target;
        ::kill(pid_t(process.processId()), SIGINT);
    });
    QEventLoop untilFinished;
    // Ends the local event loop on exit; the server thread keeps serving meanwhile, so the held
    // request can be reported.
    connect(&process, &QProcess::finished, &untilFinished, &QEventLoop::quit);
    QTimer::singleShot(240000, &untilFinished, &QEventLoop::quit); // a guard against a hang only
    process.start(QStringLiteral(VELLORA_IMPORT_EXE),
                  {QStringLiteral("--unattended"), QStringLiteral("--sequential"), QStringLiteral("--server"),
                   m_server->baseUrl(), QStringLiteral("--settings"), m_settings, QStringLiteral("--out"), m_out});
    QVERIFY(process.waitForStarted());
    untilFinished.exec();

    // If the guard timer ended the loop instead, the process would still be running and this check
    // fails.
    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // The first favourite of the sample data: Historic Maps, record 101. Its
    // description is abandoned, and nothing more is asked for.
    const QString description = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");
    // Exactly one request was held, so the signal was sent once.
    QCOMPARE(held, QStringList{description});
    // The full request sequence ends with the held description: nothing was fetched after the
    // interrupt.
    QCOMPARE(server.requestLog(),
             (QStringList{QStringLiteral("/cgi-bin/getfavorites.exe"), QStringLiteral("/catalog.txt"),
                          QStringLiteral("/maps/index/etc/config.txt"), description}));
    // The final empty string exists because stderr ends with a newline, so split() yields an empty
    // last element.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).split(u'\n'),
             (QStringList{
                 QStringLiteral("[--------------------] Getting information from My Favorites. . . Attempting to connect "
                                "to server."),
                 QStringLiteral("[####################] Getting information from My Favorites. . .1 of 1 loaded."),
                 QStringLiteral("[--------------------] Loading 16 from My Favorites.   Attempting to connect to server."),
                 QStringLiteral("vellora-import: the import did not finish; nothing was written."),
                 QString()}));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // The interrupted run creates no output folder at all, not even an empty one.
    QVERIFY(!QFileInfo::exists(m_out));
    QCOMPARE(QDir(m_work->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".vellora-import")),
             QStringList());
}

void TestVelloraImport::embeddedServerLeavesTheUsersSettingsAlone_data()
{
    QTest::addColumn<bool>("temporaryFolderUsable");
    // The default case: the program picks its own output folder in the working directory.
    QTest::newRow("imports into the default folder") << true;
    // Without a private folder for the list of URLs the import must not
    // fall back on the user's own.
    QTest::newRow("no private settings folder can be made") << false;
}

void TestVelloraImport::embeddedServerLeavesTheUsersSettingsAlone()
{
    QFETCH(bool, temporaryFolderUsable);
    const QString home = m_work->filePath(QStringLiteral("home"));
    // home/.config exists and is writable, so a settings file written there would be caught by the
    // scan at the end.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    if (!temporaryFolderUsable) {
        // A file where the temporary folder should be: nothing can be made in it.
        QFile blocker(m_work->filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        m_extraEnvironment.insert(QStringLiteral("TMPDIR"), blocker.fileName());
    }

    // The README's main command: the bundled sample server, no output folder.
    const Run result = run({QStringLiteral("--unattended"), QStringLiteral("--sample")});

    // With no --out, the output folder is created in the working directory under a vellora-import-
    // name.
    const QStringList outputs = QDir(m_work->path()).entryList({QStringLiteral("vellora-import-*")}, QDir::Dirs);
    if (temporaryFolderUsable) {
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(outputs.size(), 1);
        // Eight digits, a dash, six digits: for example vellora-import-12345678-123456.
        QVERIFY2(QRegularExpression(QStringLiteral("^vellora-import-\\d{8}-\\d{6}$")).match(outputs.constFirst()).hasMatch(),
                 qPrintable(outputs.constFirst()));
        const QJsonObject m = manifest(m_work->filePath(outputs.constFirst()));
        // The bundled server listens on loopback, separate from m_server.
        QVERIFY(m.value(QStringLiteral("server")).toString().startsWith(QStringLiteral("http://127.0.0.1:")));
        QCOMPARE(m.value(QStringLiteral("items")).toArray().size(),
                 favoritesInHostOrder(ServerThread::sampleDataRoot()).size());
    } else {
        // Exit code 1, and no output folder was left behind.
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(outputs, QStringList());
    }
    // In both rows, no file at all, hidden ones included, may appear anywhere under home.
    QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList written;
    while (files.hasNext())
        written << files.next();
    QCOMPARE(written, QStringList());
}

void TestVelloraImport::noDisplayRunsUnattended_data()
{
    QTest::addColumn<bool>("bundledServer");
    QTest::newRow("the bundled sample server") << true;
    QTest::newRow("a server given with --server") << false;
}

// Without --unattended and without a display, the wizard cannot open its
// windows: the run says so and imports unattended.
void TestVelloraImport::noDisplayRunsUnattended()
{
    QFETCH(bool, bundledServer);
    // QT_QPA_PLATFORM is removed too, so an inherited offscreen setting cannot stand in for a
    // display.
    m_removedEnvironment = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")};
    const QStringList serverOptions = bundledServer ? QStringList{QStringLiteral("--sample")}
                                                    : QStringList{QStringLiteral("--server"), m_server->baseUrl()};

    const Run result = run(serverOptions + QStringList{QStringLiteral("--settings"), m_settings, QStringLiteral("--out"), m_out});

    QCOMPARE(result.exitCode, 0);
    // The first stderr line names the bundled server in words, but a --server URL as given.
    const QString against = bundledServer ? QStringLiteral("the bundled sample server") : m_server->baseUrl();
    // This notice must be the very first line the run prints on stderr.
    QCOMPARE(result.err.split(u'\n').constFirst(),
             QStringLiteral("vellora-import: no display; running unattended against ") + against + u'.');
    const QJsonObject m = manifest(m_out);
    QCOMPARE(m.value(QStringLiteral("finished")).toBool(), true);
    QCOMPARE(m.value(QStringLiteral("items")).toArray().size(), favoritesInHostOrder(ServerThread::sampleDataRoot()).size());
    const QString server = m.value(QStringLiteral("server")).toString();
    if (bundledServer)
        QVERIFY2(server.startsWith(QStringLiteral("http://127.0.0.1:")) && server != m_server->baseUrl(), qPrintable(server));
    else
        QCOMPARE(server, m_server->baseUrl());
    // m_server must see requests exactly when it was the server given; a bundled run never
    // contacts it.
    QCOMPARE(m_server->server().requestLog().isEmpty(), bundledServer);
}

// The pages as the README shows them: the form's size in twips, 15 to a pixel.
void TestVelloraImport::renderPagesWritesEveryPage()
{
    const QString pages = m_work->filePath(QStringLiteral("pages"));
    // No display variables: rendering must work without one.
    m_removedEnvironment = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")};

    // No --unattended: rendering drives the wizard's pages itself.
    const Run result = run({QStringLiteral("--render-pages"), pages, QStringLiteral("--server"), m_server->baseUrl()});

    QVERIFY2(result.exitCode == 0, qPrintable(result.err)); // what the program said, should it fail
    QCOMPARE(result.out, QStringLiteral("Rendered 7 pages into ") + pages + QStringLiteral(".\n"));
    // Sizes in pixels, each the form's twips divided by 15; for example 382 px is 5730 twips.
    const QList<std::pair<QString, QSize>> expected{
        {QStringLiteral("about-box.png"), QSize(382, 208)},
        {QStringLiteral("item-chooser.png"), QSize(551, 528)},
        {QStringLiteral("metadata-chooser.png"), QSize(551, 528)},
        {QStringLiteral("page-chooser.png"), QSize(423, 311)},
        {QStringLiteral("progress-dialog.png"), QSize(368, 120)},
        {QStringLiteral("summary-page.png"), QSize(366, 238)},
        {QStringLiteral("welcome-page.png"), QSize(439, 307)},
    };
    // Listed in name order, the same order as QDir::Name sorting below.
    QStringList names;
    for (const auto &[name, size] : expected)
        names << name;
    // Exactly these seven files, nothing more.
    QCOMPARE(QDir(pages).entryList(QDir::Files, QDir::Name), names);
    for (const auto &[name, size] : expected) {
        const QImage image(QDir(pages).filePath(name));
        // A null image means the file is missing or not a readable image; the name is printed.
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), size);
    }
    // The wizard ran against the given server up to its summary page, and
    // the user's list of URLs was left alone.
    QVERIFY(m_server->server().requestLog().contains(QStringLiteral("/cgi-bin/getfavorites.exe")));
    // No file under home/.config: the run wrote no settings there.
    QDirIterator settingsFiles(m_work->filePath(QStringLiteral("home/.config")), QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
    // On failure the message names the first unexpected file.
    QVERIFY2(!settingsFiles.hasNext(), qPrintable(settingsFiles.hasNext() ? settingsFiles.next() : QString()));
    // Rendering writes no import output.
    QVERIFY(!QFileInfo::exists(m_out));
}

void TestVelloraImport::damagedSettingsFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    // 600 bytes from a fixed-seed linear congruential recurrence, so every run gets the same
    // bytes. quint32 arithmetic wraps by definition.
    QByteArray random;
    quint32 state = 2024;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        // state >> 23 leaves bits 23–31; the char conversion keeps the low eight of those, bits
        // 23–30.
        random.append(char(state >> 23));
    }
    QTest::newRow("random bytes") << random;
    // The shortest cases: one printable byte, one byte that is no UTF-8, and a NUL.
    QTest::newRow("a lone letter") << QByteArray("a");
    QTest::newRow("a lone 0xFF byte") << QByteArray("\xff");
    QTest::newRow("a NUL") << QByteArray(1, '\0');
}

// A settings file that cannot be read neither stops the import nor is
// written over: it is kept under another name, and the run says so.
void TestVelloraImport::damagedSettingsFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(m_settings));
    const QString file = m_settings + QStringLiteral("/Vellora.ini");
    {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // A short write would leave a different file from the one the row describes.
        QCOMPARE(damaged.write(content), content.size());
    }

    const Run result = run({QStringLiteral("--unattended"), QStringLiteral("--server"), m_server->baseUrl(),
                            QStringLiteral("--settings"), m_settings, QStringLiteral("--out"), m_out});

    // Damaged settings must not fail the import; stderr is shown if it does.
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString keptAs = file + QStringLiteral(".damaged");
    // Exactly one "Settings: " line on stderr, naming both the damaged file and its new name.
    QCOMPARE(result.err.split(u'\n').filter(QStringLiteral("Settings: ")),
             QStringList{QStringLiteral("Settings: The settings file ") + file
                         + QStringLiteral(" could not be read. It was kept as ") + keptAs
                         + QStringLiteral(" and a new one was started.")});
    // The set-aside copy keeps the original bytes unchanged.
    QCOMPARE(TestFiles::fileBytes(keptAs), content);
    // Only the new Vellora.ini and the kept copy remain in the folder.
    QCOMPARE(QDir(m_settings).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("Vellora.ini"), QStringLiteral("Vellora.ini.damaged")}));
    // The new file holds the URL, so it was written after the damaged one was moved aside.
    qvRegUtils::setStoreFolder(m_settings);
    const qvRegUtils::StoredText stored = qvRegUtils::qvRegStrRead(
        QStringLiteral("Software\\Microsoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora"), QStringLiteral("URL"));
    qvRegUtils::setStoreFolder(QString());
    QCOMPARE(stored.text, m_server->baseUrl());
    // The import itself ran to completion, with every favourite present.
    QCOMPARE(manifest(m_out).value(QStringLiteral("items")).toArray().size(),
             favoritesInHostOrder(ServerThread::sampleDataRoot()).size());
}

// A description declared as UTF-16 whose text holds surrogates without their
// partners: manifest.json holds U+FFFD in their places and stays strict JSON.
void TestVelloraImport::loneSurrogatesBecomeReplacementCharacters()
{
    // U+00FC is a normal letter. D800 and the closing D83D are unpaired high surrogates; DC00 is
    // an unpaired low one. D83D comes after </record>, so it reaches no field.
    const QString description = QStringLiteral("<record><title>Z\xFC\xD800rich</title><carto>\xDC00Wild</carto>"
                                               "<date>1850</date></record>\xD83D");
    QByteArray utf16;
    // UTF-16LE by hand, low byte first: 'Z' (0x005A) becomes 5A 00 and 0xD800 becomes 00 D8, so
    // the lone surrogates reach the program as they are.
    for (const QChar c : description)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // Replaces the body returned for the first favourite's description, record 101, with these
    // bytes and their charset.
    m_server->server().setFault(QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101"),
                                Fault::body(utf16, "text/xml; charset=utf-16le"));

    const Run result = run({QStringLiteral("--unattended"), QStringLiteral("--server"), m_server->baseUrl(),
                            QStringLiteral("--settings"), m_settings, QStringLiteral("--out"), m_out});

    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QByteArray bytes = TestFiles::fileBytes(m_out + QStringLiteral("/manifest.json"));
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    // The file must parse as JSON at all before the stricter checks below.
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    // Strict readers refuse a surrogate written as an escape, and bytes that are no UTF-8.
    const QRegularExpression surrogateEscape(QStringLiteral("\\\\u[dD][89a-fA-F][0-9a-fA-F]{2}"));
    // fromLatin1 turns each byte into one character, so the pattern is matched against the raw
    // file bytes.
    QVERIFY(!surrogateEscape.match(QString::fromLatin1(bytes)).hasMatch());
    QStringDecoder utf8(QStringDecoder::Utf8);
    utf8.decode(bytes);
    // Decoding the whole file as UTF-8 must raise no error.
    QVERIFY(!utf8.hasError());

    const QJsonObject first = document.object().value(QStringLiteral("items")).toArray().at(0).toObject();
    // The letter before the surrogate survives; only the surrogate becomes U+FFFD.
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("Z\xFC\xFFFDrich"));
    const QJsonArray metadata = first.value(QStringLiteral("metadata")).toArray();
    QCOMPARE(metadata.at(0).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("Z\xFC\xFFFDrich"));
    // The second displayed field comes from <carto>, and its leading lone surrogate is replaced
    // too.
    QCOMPARE(metadata.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Cartographer"));
    QCOMPARE(metadata.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("\xFFFDWild"));
}

void TestVelloraImport::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("outExists");
    // The rows combine invalid options; every row expects the same usage exit code.
    QTest::newRow("--render-pages with --unattended")
        << QStringList{QStringLiteral("--unattended"), QStringLiteral("--render-pages"), QStringLiteral("pages")} << false;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--unattended"), QStringLiteral("--colour")} << false;
    QTest::newRow("host version not a number")
        << QStringList{QStringLiteral("--unattended"), QStringLiteral("--host-version"), QStringLiteral("eleven")} << false;
    QTest::newRow("stray argument") << QStringList{QStringLiteral("--unattended"), QStringLiteral("extra")} << false;
    // The only row where the test makes m_out itself, non-empty, beforehand.
    QTest::newRow("output folder not empty") << QStringList{QStringLiteral("--unattended")} << true;
}

void TestVelloraImport::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, outExists);
    if (outExists) {
        // Creating keep.txt makes the folder non-empty; the file's contents do not matter.
        QVERIFY(QDir().mkpath(m_out));
        QFile keep(m_out + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
    }

    // Every row gets a valid server, settings and output path, so only the row's own arguments can
    // cause the rejection.
    const Run result = run(arguments + QStringList{QStringLiteral("--server"), m_server->baseUrl(),
                                                   QStringLiteral("--settings"), m_settings,
                                                   QStringLiteral("--out"), m_out});

    // Exit code 2: the arguments were rejected before any work began.
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.err.isEmpty());
    QCOMPARE(m_server->server().requestLog(), QStringList());
    // m_out exists only in the row that made it, and is not removed.
    QCOMPARE(QFileInfo::exists(m_out), outExists);
    // The settings folder is never created by a rejected run.
    QVERIFY(!QFileInfo::exists(m_settings));
}

// A run that could only get its server from the user, where no user can be
// asked, or that is given two servers, stops before anything is fetched and
// says what to pass.
void TestVelloraImport::noServerToAskFor_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("message");
    // The shared advice ending every message except the one for --sample with --server.
    const QString advice = QStringLiteral("pass --server URL, or --sample for the bundled sample server.");
    QTest::newRow("--unattended") << QStringList{QStringLiteral("--unattended")} << true
                                  << QStringLiteral("--unattended needs a server: ") + advice;
    // No arguments beyond --out, so only the welcome page could supply a server, and no display
    // means there is none.
    QTest::newRow("no display") << QStringList{} << false
                                << QStringLiteral("vellora-import: no display, so no welcome page can ask for the server; ")
            + advice;
    QTest::newRow("--render-pages") << QStringList{QStringLiteral("--render-pages"), QStringLiteral("pages")} << true
                                    << QStringLiteral("--render-pages needs a server: ") + advice;
    QTest::newRow("--sample and --server")
        << QStringList{QStringLiteral("--unattended"), QStringLiteral("--sample"), QStringLiteral("--server"),
                       QStringLiteral("http://127.0.0.1:9")}
        << true << QStringLiteral("--sample serves the bundled sample data itself; it cannot take --server.");
}

void TestVelloraImport::noServerToAskFor()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(QString, message);
    // Without a display, the welcome page cannot open, which is what the no-display row relies on.
    if (!display)
        m_removedEnvironment = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")};
    // Were the bundled server started, it would find no data and say so.
    m_extraEnvironment.insert(QStringLiteral("VELLORA_SAMPLE_DATA"), m_work->filePath(QStringLiteral("no-data")));

    const Run result = run(arguments + QStringList{QStringLiteral("--out"), m_out});

    QCOMPARE(result.exitCode, 2);
    // The message must be the first stderr line, before anything else is printed.
    QCOMPARE(result.err.split(u'\n').constFirst(), message);
    QCOMPARE(result.out, QString());
    QVERIFY(!QFileInfo::exists(m_out));
    // Not even the home folder is created, so nothing was read or written there.
    QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral("home"))));
}

void TestVelloraImport::helpDocumentsEveryOption()
{
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    // The first line of --help output is the usage line.
    QCOMPARE(result.out.section(u'\n', 0, 0), QStringLiteral("Usage: vellora-import [options]"));
    // Each listed option name must appear somewhere in the help text.
    for (const char *option : {"--unattended", "--server", "--sample", "--host-version", "--out", "--no-title",
                               "--no-metadata", "--settings", "--render-pages", "--deck", "--sequential",
                               "--no-closing-message", "--version", "--help"})
        QVERIFY2(result.out.contains(QString::fromLatin1(option)), option);
}

void TestVelloraImport::versionIsTheProjects()
{
    const Run result = run({QStringLiteral("--version")});
    QCOMPARE(result.exitCode, 0);
    // VELLORA_VERSION is a string macro joined to the literal at compile time; stdout is exactly
    // that one line.
    QCOMPARE(result.out, QStringLiteral("vellora-import " VELLORA_VERSION "\n"));
    QCOMPARE(result.err, QString());
}

// Generates main(), which runs each private slot in declaration order, calling init and cleanup
// around each one and around each _data row.
QTEST_MAIN(TestVelloraImport)
#include "tst_vellora_import.moc"
