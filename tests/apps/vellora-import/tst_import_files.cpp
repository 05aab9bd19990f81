// vellora-import's files against hostile servers: long names, two runs at
// the same time against servers whose collections share names, an output
// folder that cannot be written, the rights of what is written, the exit
// status of an import that lacks objects, objects larger than the disk or
// than the largest one taken, and objects held on the disk once.

#include "CollectionsFolder.h"
#include "ImportProcess.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

QJsonObject manifestOf(const QString &out)
{
    return QJsonDocument::fromJson(TestFiles::fileBytes(out + QStringLiteral("/manifest.json"))).object();
}

QJsonArray itemsOf(const QString &out)
{
    return manifestOf(out).value(QStringLiteral("items")).toArray();
}

// The bytes of a file the manifest names, relative to the output folder.
QByteArray fileOf(const QString &out, const QJsonValue &relative)
{
    return TestFiles::fileBytes(out + u'/' + relative.toString());
}

nlink_t linksOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0;
}

qint64 freeBytesIn(const QString &folder)
{
    struct statvfs disk = {};
    return ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 ? qint64(disk.f_bavail) * qint64(disk.f_frsize) : -1;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// A post card whose two faces are records 1 and 2 of /a, and bytes of its
// own: two servers' cards never have the same bytes.
QByteArray postCard(const QByteArray &server)
{
    return "<compoundobject><type>Post Card</type><title>Card of server " + server + "</title>"
           "<postcardface><postcardfaceurl>/a/image/1.jpg</postcardfaceurl>"
           "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPPTR=1</postcardfacemetadata></postcardface>"
           "<postcardface><postcardfaceurl>/a/image/2.jpg</postcardfaceurl>"
           "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPPTR=2</postcardfacemetadata></postcardface>"
           "</compoundobject>";
}

} // namespace

class TestImportFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void longCollectionNameKeepsEveryFileApart();
    void twoRunsAtOnceKeepTheirOwnFiles();
    void outputFolderRefusedBeforeAnyRequest_data();
    void outputFolderRefusedBeforeAnyRequest();
    void writtenFilesGetTheRightsOfTheUmask();
    void importWithoutSomeObjectsEndsWithThree();
    void objectBeyondTheDiskEndsTheRunAtOnce();
    void objectBeyondTheLargestTakenIsMissing();
    void objectIsLinkedIntoTheOutputFolder();
    void helpNamesEveryExitStatus();

private:
    // In the settings store the runs use.
    void setLargestObjectMiB(const QString &value) const
    {
        QSettings(m_work->filePath(QStringLiteral("settings/Vellora.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("Software/Microsoft/Office/11.0/PowerPoint/Addins/Vellora/LargestObjectMiB"), value);
    }
    QStringList arguments(const ServerThread &server, const QString &out, const QString &settings = QStringLiteral("settings")) const;

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<CollectionsFolder> m_folder;
};

void TestImportFiles::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_folder = std::make_unique<CollectionsFolder>();
}

void TestImportFiles::cleanup()
{
    m_folder.reset();
    m_work.reset();
}

QStringList TestImportFiles::arguments(const ServerThread &server, const QString &out, const QString &settings) const
{
    return {QStringLiteral("--unattended"), QStringLiteral("--server"), server.baseUrl(), QStringLiteral("--settings"),
            m_work->filePath(settings), QStringLiteral("--out"), out};
}

// Cut to the length limit, the names of any two favourites of the
// collection meet; the number that tells them apart survives the cut.
void TestImportFiles::longCollectionNameKeepsEveryFileApart()
{
    const QString name(200, u'C');
    m_folder->write(QStringLiteral("catalog.txt"), ">Catalog\n/a\t" + name.toUtf8() + "\tx\n");
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("a"), 2)});
    const ServerThread server(m_folder->root());
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    QVERIFY(run.run(arguments(server, out)));

    QCOMPARE(run.exitCode(), 0);
    const QJsonArray items = itemsOf(out);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)[QStringLiteral("collection")].toString(), name);
    QCOMPARE(items.at(0)[QStringLiteral("file")].toString(), QStringLiteral("objects/") + QString(196, u'C') + QStringLiteral(".jpg"));
    QCOMPARE(items.at(1)[QStringLiteral("file")].toString(), QStringLiteral("objects/") + QString(194, u'C') + QStringLiteral("-2.jpg"));
    QCOMPARE(fileOf(out, items.at(0)[QStringLiteral("file")]), QByteArray("image of a1"));
    QCOMPARE(fileOf(out, items.at(1)[QStringLiteral("file")]), QByteArray("image of a2"));
}

// Two servers whose collections and files have the same names and other
// bytes, and two imports at the same time: run A has downloaded its post
// card and waits for a description while run B imports everything. Each
// manifest's files hold their own server's bytes, and each run's working
// folder goes with it.
void TestImportFiles::twoRunsAtOnceKeepTheirOwnFiles()
{
    CollectionsFolder &dataA = *m_folder;
    CollectionsFolder dataB;
    for (const auto &[data, tag] : {std::pair<CollectionsFolder *, QByteArray>{&dataA, "A"}, {&dataB, "B"}}) {
        data->write(QStringLiteral("a/cpd/1.xml"), postCard(tag));
        for (int record = 1; record <= 3; ++record)
            data->write(QStringLiteral("a/image/%1.jpg").arg(record), "image " + QByteArray::number(record) + " of server " + tag);
        data->setFavorites({QStringLiteral("/a/cpd/1.xml /a/thumb/1.png 1"), CollectionsFolder::line(QStringLiteral("a"), 3)});
    }
    ServerThread serverA(dataA.root());
    const ServerThread serverB(dataB.root());
    serverA.server().setFault(QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/a&QELPSHOWHIDE=yes&QELPPTR=3"), Fault::hold().times(1));
    const QString outA = m_work->filePath(QStringLiteral("out-a"));
    const QString outB = m_work->filePath(QStringLiteral("out-b"));

    ImportProcess runA(m_work->path());
    ImportProcess runB(m_work->path());
    QObject context;
    connect(&serverA.server(), &SampleServer::requestHeld, &context, [&] {
        runB.run(arguments(serverB, outB, QStringLiteral("settings-b")));
        serverA.server().releaseHeld();
    });
    QVERIFY(runA.run(arguments(serverA, outA, QStringLiteral("settings-a"))));

    QCOMPARE(runB.exitCode(), 0);
    QCOMPARE(runA.exitCode(), 0);
    for (const auto &[out, tag] : {std::pair{outA, QByteArray("A")}, {outB, QByteArray("B")}}) {
        const QJsonArray items = itemsOf(out);
        QCOMPARE(items.size(), 2);
        QCOMPARE(fileOf(out, items.at(0)[QStringLiteral("file")]), postCard(tag));
        const QJsonArray pages = items.at(0)[QStringLiteral("pages")].toArray();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(fileOf(out, pages.at(0)[QStringLiteral("file")]), "image 1 of server " + tag);
        QCOMPARE(fileOf(out, items.at(1)[QStringLiteral("file")]), "image 3 of server " + tag);
    }
    QCOMPARE(QDir(ImportProcess::userFolderOf(m_work->path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestImportFiles::outputFolderRefusedBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("message");

    QTest::newRow("link to an empty folder") << "link" << "The output folder is a symbolic link: link";
    QTest::newRow("dangling link") << "dangling" << "The output folder is a symbolic link: dangling";
    QTest::newRow("under a file") << "file.txt/out" << "The output folder cannot be made: %1/file.txt is not a folder";
    QTest::newRow("deep under a file") << "file.txt/a/b" << "The output folder cannot be made: %1/file.txt is not a folder";
    QTest::newRow("under a dangling link") << "dangling/out" << "The output folder cannot be made: %1/dangling is not a folder";
}

void TestImportFiles::outputFolderRefusedBeforeAnyRequest()
{
    QFETCH(QString, out);
    QFETCH(QString, message);
    const QDir work(m_work->path());
    QVERIFY(work.mkdir(QStringLiteral("empty")));
    QVERIFY(QFile::link(QStringLiteral("empty"), work.filePath(QStringLiteral("link"))));
    QVERIFY(QFile::link(QStringLiteral("nowhere"), work.filePath(QStringLiteral("dangling"))));
    QFile file(work.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ServerThread server(m_folder->root());

    ImportProcess run(m_work->path());
    QVERIFY(run.run(arguments(server, out)));

    QCOMPARE(run.exitCode(), 2);
    QCOMPARE(run.err(), message.arg(m_work->path()) + QStringLiteral("\nTry 'vellora-import --help' for more information.\n"));
    QCOMPARE(run.out(), QString());
    QCOMPARE(server.server().requestLog(), QStringList());
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("dangling"), QStringLiteral("empty"), QStringLiteral("file.txt"),
                          QStringLiteral("link"), QStringLiteral("tmp")}));
    QCOMPARE(QDir(work.filePath(QStringLiteral("empty"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// The output folder, its objects and manifest.json get what the user's
// umask gives a new folder and a new file, not the private rights of the
// working folder.
void TestImportFiles::writtenFilesGetTheRightsOfTheUmask()
{
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("b"), 2)});
    const ServerThread server(m_folder->root());
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    const mode_t previous = ::umask(027);
    run.start(arguments(server, out));
    ::umask(previous);
    QVERIFY(run.waitForEnd());

    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(modeOf(out), mode_t(0750));
    QCOMPARE(modeOf(out + QStringLiteral("/objects")), mode_t(0750));
    QCOMPARE(modeOf(out + QStringLiteral("/manifest.json")), mode_t(0640));
    const QStringList objects = QDir(out + QStringLiteral("/objects")).entryList(QDir::Files);
    QCOMPARE(objects, (QStringList{QStringLiteral("Alpha_1.jpg"), QStringLiteral("Beta_2.jpg")}));
    for (const QString &object : objects)
        QCOMPARE(modeOf(out + QStringLiteral("/objects/") + object), mode_t(0640));
}

// An object the server does not give: the import is written, its file is
// null in the manifest, and the exit status says the import is partial.
void TestImportFiles::importWithoutSomeObjectsEndsWithThree()
{
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("a"), 2)});
    ServerThread server(m_folder->root());
    server.server().setFault(QStringLiteral("/a/image/2.jpg"), Fault::httpStatus(404));
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    QVERIFY(run.run(arguments(server, out)));

    QCOMPARE(run.exitCode(), 3);
    QCOMPARE(run.out(), QStringLiteral("Imported 2 items (1 files) from %1 into %2. 1 objects could not be downloaded.\n")
                            .arg(server.baseUrl(), out));
    const QJsonArray items = itemsOf(out);
    QCOMPARE(items.size(), 2);
    QCOMPARE(fileOf(out, items.at(0)[QStringLiteral("file")]), QByteArray("image of a1"));
    QVERIFY(items.at(1)[QStringLiteral("file")].isNull());
    QCOMPARE(items.at(1)[QStringLiteral("title")].toString(), QStringLiteral("T a2"));
}

// An object that announces more than the disk has free: the run stops at
// once (a full disk is not the server's fault, and asking again would fill
// it again), says where and how much, and leaves nothing.
void TestImportFiles::objectBeyondTheDiskEndsTheRunAtOnce()
{
    // No largest object stands in the way.
    setLargestObjectMiB(QStringLiteral("1073741824"));
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("a"), 2)});
    ServerThread server(m_folder->root());
    const qint64 free = freeBytesIn(m_work->path());
    QVERIFY(free > 0);
    const qint64 size = free + (qint64(1) << 40);
    const QString object = QStringLiteral("/a/image/2.jpg");
    server.server().setFault(object, Fault::largeBody(size));
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    QVERIFY(run.run(arguments(server, out)));

    QVERIFY2(run.exitCode() == 1, qPrintable(run.err()));
    // The last line: the size, the folder of the working files, what is free.
    const QString said = run.err().trimmed().split(u'\n').last();
    const QString expected = QStringLiteral("vellora-import: The disk is full: the answer from %1 needs %2 in %3/")
                                 .arg(QUrl(server.baseUrl()).authority(), QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeIecFormat),
                                      ImportProcess::temporaryDirectoryOf(m_work->path()));
    QVERIFY2(said.startsWith(expected) && said.endsWith(QStringLiteral(" are free; nothing was written.")),
             qPrintable(said));
    QCOMPARE(server.server().requestLog().count(object), 1);
    QVERIFY(!QFileInfo::exists(out));
    // The run's working folder has gone with what it held.
    QCOMPARE(QDir(ImportProcess::userFolderOf(m_work->path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// An object beyond the largest the settings allow is asked for once, said,
// and missing; the rest is written.
void TestImportFiles::objectBeyondTheLargestTakenIsMissing()
{
    setLargestObjectMiB(QStringLiteral("1"));
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("a"), 2)});
    ServerThread server(m_folder->root());
    const QString object = QStringLiteral("/a/image/2.jpg");
    server.server().setFault(object, Fault::largeBody(2 * 1024 * 1024));
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    QVERIFY(run.run(arguments(server, out)));

    QCOMPARE(run.exitCode(), 3);
    QVERIFY2(run.err().contains(QStringLiteral("The answer from %1 is larger than 1 MiB.")
                                    .arg(QUrl(server.baseUrl()).authority())),
             qPrintable(run.err()));
    QCOMPARE(server.server().requestLog().count(object), 1);
    const QJsonArray items = itemsOf(out);
    QCOMPARE(fileOf(out, items.at(0)[QStringLiteral("file")]), QByteArray("image of a1"));
    QVERIFY(items.at(1)[QStringLiteral("file")].isNull());
}

// On one disk the output folder's object is the downloaded file itself, not
// a copy: while the second object is held, the first one placed has a
// second name, its download's.
void TestImportFiles::objectIsLinkedIntoTheOutputFolder()
{
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("b"), 2)});
    ServerThread server(m_folder->root());
    server.server().setFault(QStringLiteral("/b/image/2.jpg"), Fault::hold());
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    run.start(arguments(server, out));
    QString placed;
    const auto findPlaced = [&] {
        const QStringList staging = QDir(m_work->path()).entryList({QStringLiteral(".vellora-import-*")},
                                                                   QDir::Dirs | QDir::Hidden);
        const QString candidate = staging.isEmpty() ? QString()
            : m_work->filePath(staging.first() + QStringLiteral("/objects/Alpha_1.jpg"));
        if (!candidate.isEmpty() && QFileInfo::exists(candidate))
            placed = candidate;
        return !placed.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(findPlaced(), ImportProcess::kGuardMilliseconds);
    QCOMPARE(linksOf(placed), nlink_t(2));
    server.server().clearFaults();
    server.server().releaseHeld();
    QVERIFY(run.waitForEnd());

    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(TestFiles::fileBytes(out + QStringLiteral("/objects/Alpha_1.jpg")), QByteArray("image of a1"));
    // The working folder has gone, and its name with it.
    QCOMPARE(linksOf(out + QStringLiteral("/objects/Alpha_1.jpg")), nlink_t(1));
}

void TestImportFiles::helpNamesEveryExitStatus()
{
    ImportProcess run(m_work->path());
    QVERIFY(run.run({QStringLiteral("--help")}));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(run.out().contains(QStringLiteral(
                 "Exit status: 0 when the import was written, 1 when the wizard did not finish\n"
                 "(cancelled, Ctrl-C or SIGTERM however often, server or data errors; nothing is\n"
                 "written), 2 for usage errors (the output folder included), 3 when the import was\n"
                 "written but some objects could not be downloaded (their \"file\" is null in\n"
                 "manifest.json).")),
             qPrintable(run.out()));
}

QTEST_MAIN(TestImportFiles)
#include "tst_import_files.moc"
