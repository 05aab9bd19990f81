#include "platform/WorkingFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Longest file name we hand out, in UTF-8 bytes: file systems stop at 255,
// and the name must leave room for the numbering that tells two addresses apart.
constexpr qsizetype kMaxNameBytes = 200;

QString folderName()
{
#ifdef Q_OS_UNIX
    return QStringLiteral("vellora-%1").arg(::getuid());
#else
    QString user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("vellora-") + WorkingFolder::safeFileName(user.isEmpty() ? QStringLiteral("user") : user);
#endif
}

bool isReservedDeviceName(const QString &name)
{
    // Windows refuses these as file names, with or without an extension.
    static const QStringList reserved = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),  QStringLiteral("NUL"),
        QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
        QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
        QStringLiteral("LPT4"), QStringLiteral("LPT5"), QStringLiteral("LPT6"), QStringLiteral("LPT7"),
        QStringLiteral("LPT8"), QStringLiteral("LPT9"),
    };
    const QString stem = name.section(u'.', 0, 0).trimmed();
    return reserved.contains(stem, Qt::CaseInsensitive);
}

// Cuts a name to the byte limit, keeping its extension when it has a short one.
QString bounded(const QString &name)
{
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

// "name.jpg" -> "name-2.jpg"
QString numbered(const QString &name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = QStringLiteral("-%1").arg(n);
    if (dot <= 0)
        return bounded(name + suffix);
    return bounded(name.left(dot) + suffix + name.mid(dot));
}

} // namespace

WorkingFolder &WorkingFolder::instance()
{
    static WorkingFolder shared;
    return shared;
}

WorkingFolder::WorkingFolder(QString baseDirectory)
    : m_base(baseDirectory.isEmpty() ? QDir::tempPath() : std::move(baseDirectory))
{
}

QString WorkingFolder::path()
{
    if (!m_path.isEmpty())
        return m_path;
    m_error.clear();
    // An unusable temporary directory (TMPDIR naming a folder that is not
    // there) must not turn into a folder relative to wherever we run.
    if (!QDir::isAbsolutePath(m_base) || !QFileInfo(m_base).isDir()) {
        m_error = QStringLiteral("The temporary directory \"%1\" is not usable").arg(m_base);
        return {};
    }
    const QString candidate = QDir(m_base).filePath(folderName());
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(candidate);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = QStringLiteral("Cannot create %1: %2").arg(candidate, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    // Someone else may have made the name first: accept only our own real
    // folder, and keep it private.
    struct stat info;
    if (::lstat(native.constData(), &info) != 0) {
        m_error = QStringLiteral("Cannot inspect %1").arg(candidate);
        return {};
    }
    if (!S_ISDIR(info.st_mode)) {
        m_error = QStringLiteral("%1 is not a folder (a link or a file stands there)").arg(candidate);
        return {};
    }
    if (info.st_uid != ::getuid()) {
        m_error = QStringLiteral("%1 belongs to another user").arg(candidate);
        return {};
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        m_error = QStringLiteral("Cannot make %1 private").arg(candidate);
        return {};
    }
#else
    QFileInfo info(candidate);
    if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isDir())) {
        m_error = QStringLiteral("%1 is not a folder (a link or a file stands there)").arg(candidate);
        return {};
    }
    if (!QDir().mkpath(candidate)) {
        m_error = QStringLiteral("Cannot create %1").arg(candidate);
        return {};
    }
    QFile::setPermissions(candidate, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    m_path = QDir::cleanPath(candidate);
    return m_path;
}

QString WorkingFolder::safeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool invalid = u < 32 || u == 127 || u == u'/' || u == u'\\' || u == u':' || u == u'*'
                             || u == u'?' || u == u'"' || u == u'<' || u == u'>' || u == u'|';
        safe.append(invalid ? QChar(u'_') : c);
    }
    // Windows drops trailing dots and blanks; "." and ".." name folders, and
    // a leading dot would hide the file from the user.
    for (qsizetype i = safe.size() - 1; i >= 0 && (safe.at(i) == u'.' || safe.at(i) == u' '); --i)
        safe[i] = u'_';
    if (safe.startsWith(u'.'))
        safe[0] = u'_';
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    if (isReservedDeviceName(safe))
        safe.prepend(u'_');
    return bounded(safe);
}

QString WorkingFolder::localFileFor(const QString &collection, const QString &lastSegment, const QString &address)
{
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    const QString owner = collection + u'\n' + address;
    auto known = m_nameOfAddress.constFind(owner);
    if (known != m_nameOfAddress.cend())
        return folder + u'/' + *known;

    const QString wanted = safeFileName(collection + u'_' + lastSegment);
    QString name = wanted;
    for (int n = 2; m_addressOfName.contains(name.toLower()); ++n)
        name = numbered(wanted, n);
    m_addressOfName.insert(name.toLower(), owner);
    m_nameOfAddress.insert(owner, name);
    return folder + u'/' + name;
}

std::unique_ptr<AtomicFile> WorkingFolder::createFile(const QString &filePath)
{
    if (filePath.isEmpty())
        return nullptr;
    auto file = std::make_unique<AtomicFile>(filePath);
    if (!file->open())
        return nullptr;
    return file;
}

bool WorkingFolder::writeFile(const QString &filePath, const QByteArray &data)
{
    const auto file = createFile(filePath);
    if (!file || file->write(data) != data.size())
        return false; // an uncommitted AtomicFile leaves the old content in place
    return file->commit();
}
