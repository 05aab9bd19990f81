#include "platform/ProcessFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kLockSuffix = QStringLiteral(".lock");

// Names tried before giving up: a clash of eight random characters is
// already unlikely once.
constexpr int kNameAttempts = 100;

QString randomName(const QString &prefix)
{
    static const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = prefix;
    for (int i = 0; i < 8; ++i)
        name.append(QChar(alphabet[QRandomGenerator::global()->bounded(36)]));
    return name;
}

// A lock that counts as held only while its process lives: no age makes it stale.
std::unique_ptr<QLockFile> lockFor(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(folder + kLockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

// 0 on success, else errno (or -1 where there is none).
int makeFolder(const QString &path, int mode)
{
#ifdef Q_OS_UNIX
    return ::mkdir(QFile::encodeName(path).constData(), mode_t(mode)) == 0 ? 0 : errno;
#else
    Q_UNUSED(mode);
    if (QFileInfo::exists(path))
        return EEXIST;
    return QDir().mkdir(path) ? 0 : -1;
#endif
}

// A real folder of this user, not a link or a file planted under the name.
bool isOwnFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid();
#else
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && !info.isJunction();
#endif
}

} // namespace

ProcessFolder::ProcessFolder(QString path, std::unique_ptr<QLockFile> lock)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
{
}

ProcessFolder::~ProcessFolder()
{
    // The folder first: while its lock is held nobody else removes it.
    // removeRecursively removes links, never what they point to.
    if (!m_keep && isOwnFolder(m_path))
        QDir(m_path).removeRecursively();
    m_lock->unlock();
}

std::unique_ptr<ProcessFolder> ProcessFolder::create(const QString &parent, const QString &prefix, int mode,
                                                     QString *error)
{
    QString why = QStringLiteral("no free name");
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString path = QDir(parent).filePath(randomName(prefix));
        std::unique_ptr<QLockFile> lock = lockFor(path);
        if (!lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError) {
                why = QStringLiteral("its lock file cannot be made");
                break;
            }
            continue; // the name is another process's
        }
        const int failure = makeFolder(path, mode);
        if (failure == 0)
            return std::unique_ptr<ProcessFolder>(new ProcessFolder(path, std::move(lock)));
        if (failure != EEXIST) {
#ifdef Q_OS_UNIX
            why = QString::fromLocal8Bit(std::strerror(failure));
#else
            why = QStringLiteral("the folder cannot be made");
#endif
            break;
        }
        // A folder without a lock stands under the name: not ours, left alone.
    }
    if (error)
        *error = QStringLiteral("Cannot create a folder of this process in %1: %2").arg(parent, why);
    return nullptr;
}

void ProcessFolder::removeAbandoned(const QString &parent, const QString &prefix)
{
    const QStringList lockFiles = QDir(parent).entryList({prefix + u'*' + kLockSuffix},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &lockFile : lockFiles) {
        const QString folder = QDir(parent).filePath(lockFile.chopped(kLockSuffix.size()));
        const std::unique_ptr<QLockFile> lock = lockFor(folder);
        // Taken only when no live process holds it: its process has died.
        if (!lock->tryLock(0))
            continue;
        if (isOwnFolder(folder))
            QDir(folder).removeRecursively();
        lock->unlock();
    }
}
