// A folder of the running process: made after its lock, removed before it,
// and told apart from the folders of processes that died.

#include "platform/ProcessFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".x-");

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The number of a process that has ended: nothing runs under it.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// What a process that was killed leaves: its folder with a file in it, and
// its lock file, which names it.
bool leaveAsADeadProcess(const QString &folder, pid_t pid)
{
    return QDir().mkdir(folder) && writeFile(folder + QStringLiteral("/object.jpg"), "bytes")
        && writeFile(folder + QStringLiteral(".lock"), QByteArray::number(pid) + '\n');
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestProcessFolder : public QObject
{
    Q_OBJECT
private slots:
    void madeAfterItsLockAndRemovedWithIt_data();
    void madeAfterItsLockAndRemovedWithIt();
    void twoFoldersNeverShareAName();
    void onlyAbandonedFoldersAreRemoved();
    void unusableParentIsReported();
};

void TestProcessFolder::madeAfterItsLockAndRemovedWithIt_data()
{
    QTest::addColumn<bool>("kept");
    QTest::newRow("removed") << false;
    QTest::newRow("kept (renamed into place)") << true;
}

void TestProcessFolder::madeAfterItsLockAndRemovedWithIt()
{
    QFETCH(bool, kept);
    QTemporaryDir parent;
    QString error;
    auto folder = ProcessFolder::create(parent.path(), kPrefix, 0700, &error);
    QVERIFY2(folder, qPrintable(error));
    const QString path = folder->path();
    QCOMPARE(QFileInfo(path).absolutePath(), parent.path());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\.x-[a-z0-9]{8}$")).match(QFileInfo(path).fileName()).hasMatch(),
             qPrintable(path));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(modeOf(path), mode_t(0700));
    // The lock names this process.
    QLockFile probe(path + QStringLiteral(".lock"));
    qint64 pid = 0;
    QVERIFY(probe.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());
    QVERIFY(writeFile(path + QStringLiteral("/object.jpg"), "bytes"));

    if (kept)
        folder->keep();
    folder.reset();

    QCOMPARE(entriesOf(parent.path()), kept ? QStringList{QFileInfo(path).fileName()} : QStringList{});
}

void TestProcessFolder::twoFoldersNeverShareAName()
{
    QTemporaryDir parent;
    auto first = ProcessFolder::create(parent.path(), kPrefix, 0700, nullptr);
    auto second = ProcessFolder::create(parent.path(), kPrefix, 0700, nullptr);
    QVERIFY(first && second);
    QVERIFY(first->path() != second->path());
    QCOMPARE(entriesOf(parent.path()).size(), 4);
}

void TestProcessFolder::onlyAbandonedFoldersAreRemoved()
{
    QTemporaryDir parent;
    QTemporaryDir outside;
    const QDir in(parent.path());
    const pid_t dead = endedProcess();

    QVERIFY(leaveAsADeadProcess(in.filePath(QStringLiteral(".x-dead0001")), dead));
    // A live process's folder: its lock is held.
    QVERIFY(QDir().mkdir(in.filePath(QStringLiteral(".x-live0001"))));
    QLockFile live(in.filePath(QStringLiteral(".x-live0001.lock")));
    live.setStaleLockTime(0);
    QVERIFY(live.tryLock(0));
    // No lock file: no process of ours made it.
    QVERIFY(QDir().mkdir(in.filePath(QStringLiteral(".x-nolock01"))));
    // A lock file whose folder is gone already.
    QVERIFY(writeFile(in.filePath(QStringLiteral(".x-gone0001.lock")), QByteArray::number(dead) + '\n'));
    // A link under a dead process's name is never followed.
    QVERIFY(writeFile(outside.filePath(QStringLiteral("precious.txt")), "precious"));
    QVERIFY(QFile::link(outside.path(), in.filePath(QStringLiteral(".x-link0001"))));
    QVERIFY(writeFile(in.filePath(QStringLiteral(".x-link0001.lock")), QByteArray::number(dead) + '\n'));
    // Another prefix is another program's business.
    QVERIFY(leaveAsADeadProcess(in.filePath(QStringLiteral("other-dead01")), dead));

    ProcessFolder::removeAbandoned(parent.path(), kPrefix);

    QCOMPARE(entriesOf(parent.path()),
             (QStringList{QStringLiteral(".x-link0001"), QStringLiteral(".x-live0001"), QStringLiteral(".x-live0001.lock"),
                          QStringLiteral(".x-nolock01"), QStringLiteral("other-dead01"),
                          QStringLiteral("other-dead01.lock")}));
    QCOMPARE(entriesOf(outside.path()), QStringList{QStringLiteral("precious.txt")});
    QVERIFY(live.isLocked());
}

void TestProcessFolder::unusableParentIsReported()
{
    QTemporaryDir base;
    const QString notAFolder = base.filePath(QStringLiteral("plain-file"));
    QVERIFY(writeFile(notAFolder, "x"));
    QString error;
    QVERIFY(!ProcessFolder::create(notAFolder, kPrefix, 0700, &error));
    QCOMPARE(error, QStringLiteral("Cannot create a folder of this process in %1: its lock file cannot be made").arg(notAFolder));
}

QTEST_GUILESS_MAIN(TestProcessFolder)
#include "tst_process_folder.moc"
