#include "platform/WorkingFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestWorkingFolder : public QObject
{
    Q_OBJECT
private slots:
    void createdPrivate();
    void existingFolderIsMadePrivate();
    void eachProcessWorksInAFolderOfItsOwn();
    void foldersOfEndedProcessesAreRemoved();
    void linkInPlaceOfTheFolderIsRefused();
    void folderOfAnotherUserIsRefused();
    void missingTemporaryDirectoryIsRefused();
    void localNamesStayInside_data();
    void localNamesStayInside();
    void safeFileName_data();
    void safeFileName();
    void differentAddressesNeverShareAName();
    void sameAddressKeepsItsName();
    void longNamesKeepTheirNumber_data();
    void longNamesKeepTheirNumber();
    void manyAddressesShareALastSegment();
    void writeReplacesAPlantedLink();
    void failedWriteKeepsTheOldContent();
    void failedRenameKeepsTheOldContent_data();
    void failedRenameKeepsTheOldContent();
    void processFoldersGoWhenAsked();
};

namespace {
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A temporary directory to make working folders in: the process's folders
// go before it does, so that none is left holding a lock file that was
// removed from under it (Qt warns when it lets go of such a lock).
class TemporaryBase : public QTemporaryDir
{
public:
    TemporaryBase() = default;
    ~TemporaryBase() { WorkingFolder::removeProcessFolders(); }
    TemporaryBase(const TemporaryBase &) = delete;
    TemporaryBase &operator=(const TemporaryBase &) = delete;
};

// Gives a path other permissions and puts the old ones back when it goes,
// however the test ended.
class PermissionRestorer
{
public:
    PermissionRestorer(const QString &path, QFileDevice::Permissions permissions)
        : m_path(path)
        , m_old(QFile::permissions(path))
        , m_applied(QFile::setPermissions(path, permissions))
    {
    }
    ~PermissionRestorer() { QFile::setPermissions(m_path, m_old); }
    PermissionRestorer(const PermissionRestorer &) = delete;
    PermissionRestorer &operator=(const PermissionRestorer &) = delete;

    bool applied() const { return m_applied; }

private:
    QString m_path;
    QFileDevice::Permissions m_old;
    bool m_applied;
};
} // namespace

void TestWorkingFolder::createdPrivate()
{
    TemporaryBase base;
    WorkingFolder folder(base.path());
    const QString path = folder.path();
    QVERIFY2(!path.isEmpty(), qPrintable(folder.errorString()));
    QVERIFY(path.startsWith(base.path() + u'/'));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(modeOf(path), mode_t(0700));
    QVERIFY(!path.endsWith(u'/'));
}

void TestWorkingFolder::existingFolderIsMadePrivate()
{
    TemporaryBase base;
    const QString path = WorkingFolder(base.path()).path();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    QCOMPARE(WorkingFolder(base.path()).path(), path);
    QCOMPARE(modeOf(path), mode_t(0700));
}

// The user's private folder holds one folder per process, held by a lock
// that names the process; every WorkingFolder of the process shares it.
void TestWorkingFolder::eachProcessWorksInAFolderOfItsOwn()
{
    TemporaryBase base;
    WorkingFolder folder(base.path());
    const QString path = folder.path();
    const QString userFolder = base.filePath(QStringLiteral("vellora-%1").arg(::getuid()));
    QCOMPARE(QFileInfo(path).absolutePath(), userFolder);
    QVERIFY2(QRegularExpression(QStringLiteral("^run-[a-z0-9]{8}$")).match(QFileInfo(path).fileName()).hasMatch(),
             qPrintable(path));
    QCOMPARE(modeOf(userFolder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0700));
    QLockFile lock(path + QStringLiteral(".lock"));
    qint64 pid = 0;
    QVERIFY(lock.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());
    QCOMPARE(WorkingFolder(base.path()).path(), path);
    const QString local = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), QStringLiteral("http://h/1.jpg"));
    QCOMPARE(local, path + QStringLiteral("/Maps_1.jpg"));
}

void TestWorkingFolder::foldersOfEndedProcessesAreRemoved()
{
    TemporaryBase base;
    const QDir userFolder(base.filePath(QStringLiteral("vellora-%1").arg(::getuid())));
    QVERIFY(QDir().mkdir(userFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A run that was killed left its folder and its lock, which names it.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    QVERIFY(QDir().mkdir(userFolder.filePath(QStringLiteral("run-ended001"))));
    QVERIFY(WorkingFolder::writeFile(userFolder.filePath(QStringLiteral("run-ended001/Maps_1.jpg")), "left"));
    QVERIFY(WorkingFolder::writeFile(userFolder.filePath(QStringLiteral("run-ended001.lock")),
                                     QByteArray::number(ended) + '\n'));
    // A run under way holds its lock.
    QVERIFY(QDir().mkdir(userFolder.filePath(QStringLiteral("run-running1"))));
    QVERIFY(WorkingFolder::writeFile(userFolder.filePath(QStringLiteral("run-running1/Maps_1.jpg")), "in use"));
    QLockFile running(userFolder.filePath(QStringLiteral("run-running1.lock")));
    running.setStaleLockTime(0);
    QVERIFY(running.tryLock(0));

    const QString path = WorkingFolder(base.path()).path();

    QVERIFY(!path.isEmpty());
    const QString own = QFileInfo(path).fileName();
    QStringList expected{own, own + QStringLiteral(".lock"), QStringLiteral("run-running1"),
                         QStringLiteral("run-running1.lock")};
    expected.sort();
    QCOMPARE(userFolder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    QCOMPARE(contentOf(userFolder.filePath(QStringLiteral("run-running1/Maps_1.jpg"))), QByteArray("in use"));
}

void TestWorkingFolder::linkInPlaceOfTheFolderIsRefused()
{
    TemporaryBase base;
    QTemporaryDir elsewhere;
    // The user's folder, which holds the folder of this process.
    const QString userFolder = QFileInfo(WorkingFolder(base.path()).path()).absolutePath();
    QCOMPARE(QFileInfo(userFolder).absolutePath(), base.path());
    WorkingFolder::removeProcessFolders(); // the process lets go of its folder first
    QVERIFY(QDir(userFolder).removeRecursively());
    QVERIFY(QFile::link(elsewhere.path(), userFolder));

    WorkingFolder folder(base.path());
    QCOMPARE(folder.path(), QString());
    QVERIFY(folder.errorString().contains(QStringLiteral("link")));
    QCOMPARE(folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("a.jpg"), QStringLiteral("http://h/a.jpg")),
             QString());
}

void TestWorkingFolder::folderOfAnotherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("only root can hand a folder to another user");
    TemporaryBase base;
    const QString path = WorkingFolder(base.path()).path();
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    WorkingFolder folder(base.path());
    QCOMPARE(folder.path(), QString());
    QVERIFY(folder.errorString().contains(QStringLiteral("another user")));
}

void TestWorkingFolder::missingTemporaryDirectoryIsRefused()
{
    TemporaryBase base;
    WorkingFolder missing(base.filePath(QStringLiteral("not-there")));
    QCOMPARE(missing.path(), QString());
    QVERIFY(!missing.errorString().isEmpty());
    WorkingFolder relative(QStringLiteral("relative/tmp"));
    QCOMPARE(relative.path(), QString());
    QVERIFY(!WorkingFolder::createFile(QString()));
}

void TestWorkingFolder::localNamesStayInside_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("expectedName"); // empty: only check that it stays inside

    QTest::newRow("plain") << "Maps" << "12.jpg" << "Maps_12.jpg";
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("Zürich") << "b.png" << QString::fromUtf8("Zürich_b.png");
    QTest::newRow("dot dot slash") << "Maps" << "../../etc/passwd" << "";
    QTest::newRow("dot dot backslash") << "Maps" << "..\\..\\boot.ini" << "";
    QTest::newRow("collection climbing out") << "../.." << "x" << "";
    QTest::newRow("absolute path") << "/etc" << "/passwd" << "";
    QTest::newRow("drive letter") << "C:" << "\\Windows\\win.ini" << "";
    QTest::newRow("NUL and control characters") << QStringLiteral("A\tB") << QString::fromUtf16(u"x\u0000y\ry\n.jpg", 10) << "";
    QTest::newRow("reserved device name") << "CON" << "" << "";
    QTest::newRow("reserved with extension") << "aux" << "jpg" << "";
    QTest::newRow("Windows-invalid characters") << "a<b>c" << "d:e|f?g*h\"i.jpg" << "a_b_c_d_e_f_g_h_i.jpg";
    QTest::newRow("trailing dots and blanks") << "Maps" << "x. ." << "";
    QTest::newRow("1,000-character segment") << "Maps" << QString(1000, u'n') + QStringLiteral(".jpg") << "";
    // Cut at the limit of 200 bytes, the name would end in a blank.
    QTest::newRow("cut at a blank") << "Maps" << QString(194, u'n') + QStringLiteral(" ") + QString(300, u'm')
                                   << QStringLiteral("Maps_") + QString(194, u'n') + u'_';
    QTest::newRow("100,000-character collection name") << QString(100000, u'C') << "1.jpg"
                                                       << QString(196, u'C') + QStringLiteral(".jpg");
}

void TestWorkingFolder::localNamesStayInside()
{
    QFETCH(QString, collection);
    QFETCH(QString, segment);
    QFETCH(QString, expectedName);

    TemporaryBase base;
    WorkingFolder folder(base.path());
    const QString local = folder.localFileFor(collection, segment, QStringLiteral("http://h/") + segment);
    QVERIFY(!local.isEmpty());
    const QFileInfo info(local);
    QCOMPARE(info.absolutePath(), folder.path());
    const QString name = info.fileName();
    QVERIFY(name != u"." && name != u"..");
    QVERIFY(QFile::encodeName(name).size() <= 200);
    for (const QChar c : name)
        QVERIFY2(c.unicode() >= 32 && !QStringLiteral("/\\:*?\"<>|").contains(c), qPrintable(name));
    QVERIFY(!name.endsWith(u'.') && !name.endsWith(u' '));
    QVERIFY(!name.startsWith(u'.'));
    if (!expectedName.isEmpty())
        QCOMPARE(name, expectedName);

    // And the file really lands there.
    QVERIFY(WorkingFolder::writeFile(local, "data"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{name});
}

void TestWorkingFolder::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("ordinary") << "Maps_12.jpg" << "Maps_12.jpg";
    QTest::newRow("device name") << "CON" << "_CON";
    QTest::newRow("device name with extension") << "aux.jpg" << "_aux.jpg";
    QTest::newRow("numbered device name") << "Lpt1.txt" << "_Lpt1.txt";
    QTest::newRow("not a device name") << "CONSOLE.txt" << "CONSOLE.txt";
    QTest::newRow("dot") << "." << "_";
    QTest::newRow("dot dot") << ".." << "__";
    QTest::newRow("hidden") << ".profile" << "_profile";
    QTest::newRow("empty") << "" << "_";
}

void TestWorkingFolder::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(WorkingFolder::safeFileName(name), safe);
}

void TestWorkingFolder::differentAddressesNeverShareAName()
{
    TemporaryBase base;
    WorkingFolder folder(base.path());
    const QString a = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), QStringLiteral("http://h/a/1.jpg"));
    const QString b = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), QStringLiteral("http://h/b/1.jpg"));
    const QString c = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.JPG"), QStringLiteral("http://h/c/1.JPG"));
    QCOMPARE(QFileInfo(a).fileName(), QStringLiteral("Maps_1.jpg"));
    QCOMPARE(QFileInfo(b).fileName(), QStringLiteral("Maps_1-2.jpg"));
    // Names differing only in letter case would meet on Windows.
    QCOMPARE(QFileInfo(c).fileName(), QStringLiteral("Maps_1-3.JPG"));
    // Characters replaced by "_" must not make two names meet either.
    const QString d = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("x?y"), QStringLiteral("http://h/x?y"));
    const QString e = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("x_y"), QStringLiteral("http://h/x_y"));
    QVERIFY(d != e);
}

void TestWorkingFolder::sameAddressKeepsItsName()
{
    TemporaryBase base;
    WorkingFolder folder(base.path());
    const QString address = QStringLiteral("http://h/a/1.jpg");
    const QString first = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), address);
    folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), QStringLiteral("http://h/b/1.jpg"));
    QCOMPARE(folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), address), first);
    // The same address in another collection is another file.
    QVERIFY(folder.localFileFor(QStringLiteral("Prints"), QStringLiteral("1.jpg"), address) != first);
}

void TestWorkingFolder::longNamesKeepTheirNumber_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QStringList>("names"); // of three addresses sharing the segment, in order

    // A favourite whose thumbnail and object share one long last segment.
    const QString longSegment = QString(600, u'L') + QStringLiteral("1.png");
    QTest::newRow("600-character segment")
        << "c" << longSegment
        << QStringList{QStringLiteral("c_") + QString(194, u'L') + QStringLiteral(".png"),
                       QStringLiteral("c_") + QString(192, u'L') + QStringLiteral("-2.png"),
                       QStringLiteral("c_") + QString(192, u'L') + QStringLiteral("-3.png")};
    // Any two favourites of a collection with a long name.
    QTest::newRow("200-character collection name")
        << QString(200, u'C') << "1.jpg"
        << QStringList{QString(196, u'C') + QStringLiteral(".jpg"), QString(194, u'C') + QStringLiteral("-2.jpg"),
                       QString(194, u'C') + QStringLiteral("-3.jpg")};
    QTest::newRow("without an extension")
        << "c" << QString(300, u'n')
        << QStringList{QStringLiteral("c_") + QString(198, u'n'), QStringLiteral("c_") + QString(196, u'n') + QStringLiteral("-2"),
                       QStringLiteral("c_") + QString(196, u'n') + QStringLiteral("-3")};
    // Two bytes a character: the cut counts bytes, not characters.
    const QString e = QString::fromUtf8("\xc3\xa9");
    QTest::newRow("two-byte characters")
        << QString::fromUtf8("Z\xc3\xbcrich") << e.repeated(150) + QStringLiteral(".png")
        << QStringList{QString::fromUtf8("Z\xc3\xbcrich_") + e.repeated(94) + QStringLiteral(".png"),
                       QString::fromUtf8("Z\xc3\xbcrich_") + e.repeated(93) + QStringLiteral("-2.png"),
                       QString::fromUtf8("Z\xc3\xbcrich_") + e.repeated(93) + QStringLiteral("-3.png")};
    // Four bytes a character, and a pair of UTF-16 halves that a cut never splits.
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("surrogate pairs")
        << "c" << face.repeated(100) + QStringLiteral(".png")
        << QStringList{QStringLiteral("c_") + face.repeated(48) + QStringLiteral(".png"),
                       QStringLiteral("c_") + face.repeated(48) + QStringLiteral("-2.png"),
                       QStringLiteral("c_") + face.repeated(48) + QStringLiteral("-3.png")};
}

void TestWorkingFolder::longNamesKeepTheirNumber()
{
    QFETCH(QString, collection);
    QFETCH(QString, segment);
    QFETCH(QStringList, names);

    TemporaryBase base;
    WorkingFolder folder(base.path());
    QStringList given;
    for (const QString &kind : {QStringLiteral("thumbs"), QStringLiteral("image"), QStringLiteral("other")}) {
        const QString local = folder.localFileFor(collection, segment, QStringLiteral("http://h/c/%1/").arg(kind) + segment);
        QCOMPARE(QFileInfo(local).absolutePath(), folder.path());
        given << QFileInfo(local).fileName();
    }
    QCOMPARE(given, names);
    for (const QString &name : given) {
        QVERIFY2(name.toUtf8().size() <= 200, qPrintable(name));
        QVERIFY(WorkingFolder::writeFile(folder.path() + u'/' + name, name.toUtf8()));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);
}

// Many favourites whose objects share a last segment (/c/image/<i>/x.png)
// take the numbers one after the other; a long shared segment likewise.
void TestWorkingFolder::manyAddressesShareALastSegment()
{
    TemporaryBase base;
    WorkingFolder folder(base.path());
    const QString longSegment = QString(300, u'L') + QStringLiteral(".png");
    for (int i = 1; i <= 1200; ++i) {
        const QString shortName = QFileInfo(folder.localFileFor(
            QStringLiteral("c"), QStringLiteral("x.png"), QStringLiteral("http://h/c/image/%1/x.png").arg(i))).fileName();
        const QString longName = QFileInfo(folder.localFileFor(
            QStringLiteral("c"), longSegment, QStringLiteral("http://h/c/image/%1/").arg(i) + longSegment)).fileName();
        if (i == 1) {
            QCOMPARE(shortName, QStringLiteral("c_x.png"));
            QCOMPARE(longName, QStringLiteral("c_") + QString(194, u'L') + QStringLiteral(".png"));
        } else {
            QCOMPARE(shortName, QStringLiteral("c_x-%1.png").arg(i));
            const QString number = QStringLiteral("-%1").arg(i);
            QCOMPARE(longName, QStringLiteral("c_") + QString(194 - number.size(), u'L') + number + QStringLiteral(".png"));
        }
    }
    // An address that holds a name keeps it, and a literal "x-2.png" is kept
    // apart from the numbered one.
    QCOMPARE(QFileInfo(folder.localFileFor(QStringLiteral("c"), QStringLiteral("x.png"), QStringLiteral("http://h/c/image/7/x.png"))).fileName(),
             QStringLiteral("c_x-7.png"));
    QCOMPARE(QFileInfo(folder.localFileFor(QStringLiteral("c"), QStringLiteral("x-2.png"), QStringLiteral("http://h/x-2.png"))).fileName(),
             QStringLiteral("c_x-2-2.png"));
}

void TestWorkingFolder::writeReplacesAPlantedLink()
{
    TemporaryBase base;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    QVERIFY(WorkingFolder::writeFile(victim, "precious"));

    WorkingFolder folder(base.path());
    const QString local = folder.localFileFor(QStringLiteral("Maps"), QStringLiteral("1.jpg"), QStringLiteral("http://h/1.jpg"));
    QVERIFY(QFile::link(victim, local));
    QVERIFY(WorkingFolder::writeFile(local, "download"));

    QVERIFY(!QFileInfo(local).isSymLink());
    QFile written(local);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("download"));
    QFile untouched(victim);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), QByteArray("precious"));
}

void TestWorkingFolder::failedWriteKeepsTheOldContent()
{
    TemporaryBase base;
    const QString path = base.filePath(QStringLiteral("f.jpg"));
    QVERIFY(WorkingFolder::writeFile(path, "old"));
    {
        auto file = WorkingFolder::createFile(path);
        QVERIFY(file);
        file->write("half of the new one");
        // Dropped without commit, as a download that failed midway.
    }
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("old"));
    QCOMPARE(QDir(base.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.jpg")});
}

void TestWorkingFolder::failedRenameKeepsTheOldContent_data()
{
    QTest::addColumn<bool>("readOnlyFolder");

    // A directory that is not empty can be neither removed nor replaced by a
    // file, whoever runs the test.
    QTest::newRow("non-empty directory under the final name") << false;
    QTest::newRow("folder made read-only before the commit") << true;
}

void TestWorkingFolder::failedRenameKeepsTheOldContent()
{
    QFETCH(bool, readOnlyFolder);
    if (readOnlyFolder && ::geteuid() == 0)
        QSKIP("permissions do not stop root");

    TemporaryBase base;
    const QString path = base.filePath(QStringLiteral("f.jpg"));
    const QString oldContent = readOnlyFolder ? path : path + QStringLiteral("/inside.txt");
    if (!readOnlyFolder)
        QVERIFY(QDir().mkdir(path));
    QVERIFY(WorkingFolder::writeFile(oldContent, "old"));
    {
        const auto file = WorkingFolder::createFile(path);
        QVERIFY(file);
        QCOMPARE(file->write("new"), qint64(3));
        // Declared after the file, so the rights are back before the file is dropped.
        std::optional<PermissionRestorer> readOnly;
        if (readOnlyFolder) {
            readOnly.emplace(base.path(), QFile::ReadOwner | QFile::ExeOwner);
            QVERIFY(readOnly->applied());
        }
        QVERIFY(!file->commit());
    }
    QCOMPARE(contentOf(oldContent), QByteArray("old"));
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("f.jpg")});
}

// A program that ends its run removes the folders of its process itself,
// while it still catches Ctrl-C, rather than when the process ends: every
// one of them with its files and its lock, and nothing of another run.
void TestWorkingFolder::processFoldersGoWhenAsked()
{
    TemporaryBase first;
    TemporaryBase second;
    const QString firstPath = WorkingFolder(first.path()).path();
    const QString secondPath = WorkingFolder(second.path()).path();
    QVERIFY(WorkingFolder::writeFile(firstPath + QStringLiteral("/Maps_1.jpg"), "downloaded"));
    QVERIFY(WorkingFolder::writeFile(secondPath + QStringLiteral("/Maps_2.xml"), "downloaded"));
    const QDir firstUserFolder = QFileInfo(firstPath).absoluteDir();
    QVERIFY(QDir().mkdir(firstUserFolder.filePath(QStringLiteral("run-running1"))));
    QLockFile running(firstUserFolder.filePath(QStringLiteral("run-running1.lock")));
    running.setStaleLockTime(0);
    QVERIFY(running.tryLock(0));

    WorkingFolder::removeProcessFolders();

    const auto entries = [](const QDir &folder) {
        return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    QCOMPARE(entries(firstUserFolder), (QStringList{QStringLiteral("run-running1"), QStringLiteral("run-running1.lock")}));
    QCOMPARE(entries(QFileInfo(secondPath).absoluteDir()), QStringList());
}

QTEST_GUILESS_MAIN(TestWorkingFolder)
#include "tst_working_folder.moc"
