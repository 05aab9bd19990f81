#include "platform/WorkingFolder.h"

#include "platform/ProcessFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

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

// The UTF-8 size of every start of `text` (sizes[k]: its first k
// characters), counted as QString::toUtf8 counts: a surrogate pair takes 4
// bytes, a lone surrogate 1. One pass, so that cutting a long name stays
// linear in its length.
std::vector<qsizetype> utf8PrefixSizes(const QString &text)
{
    std::vector<qsizetype> sizes(std::size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        qsizetype bytes = 1;
        if (QChar::isLowSurrogate(u) && i > 0 && text.at(i - 1).isHighSurrogate())
            bytes = 3; // completes a pair of 4 with the high half counted before
        else if (!QChar::isSurrogate(u))
            bytes = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        sizes[std::size_t(i) + 1] = sizes[std::size_t(i)] + bytes;
    }
    return sizes;
}

// The longest start of `stem` that fits in `budget` bytes, cut one character
// at a time and never ending in the first half of a surrogate pair.
QString cutToBytes(const QString &stem, qsizetype budget)
{
    const std::vector<qsizetype> sizes = utf8PrefixSizes(stem);
    qsizetype length = stem.size();
    while (length > 0 && sizes[std::size_t(length)] > budget) {
        --length;
        if (length > 0 && stem.at(length - 1).isHighSurrogate())
            --length;
    }
    return stem.left(length);
}

// The extension a cut keeps: a short one after the last dot, if any.
QString shortExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
}

qsizetype utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

// Cuts a name to the byte limit, keeping its extension when it has a short one.
QString bounded(const QString &name)
{
    if (utf8Size(name) <= kMaxNameBytes)
        return name;
    const QString extension = shortExtension(name);
    const QString stem = name.left(name.size() - extension.size());
    return cutToBytes(stem, kMaxNameBytes - utf8Size(extension)) + extension;
}

// "name.jpg" -> "name-2.jpg". A name too long to take its number is cut in
// its stem, never in the number: two addresses must not meet again under one
// name (and the search for a free number would never end).
QString numbered(const QString &name, qsizetype n)
{
    const QString suffix = QStringLiteral("-%1").arg(n);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString plain = dot <= 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
    if (utf8Size(plain) <= kMaxNameBytes)
        return plain;
    const QString extension = shortExtension(name);
    const QString stem = name.left(name.size() - extension.size());
    return cutToBytes(stem, kMaxNameBytes - utf8Size(suffix) - utf8Size(extension)) + suffix + extension;
}

// Windows drops trailing dots and blanks: they become "_".
void defuseTrailingDotsAndBlanks(QString &name)
{
    for (qsizetype i = name.size() - 1; i >= 0 && (name.at(i) == u'.' || name.at(i) == u' '); --i)
        name[i] = u'_';
}

// Makes `candidate` when needed and accepts only a real folder of this user,
// made private; the reason when it is not usable, else empty.
QString privateFolderProblem(const QString &candidate)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(candidate);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("Cannot create %1: %2").arg(candidate, QString::fromLocal8Bit(strerror(errno)));
    // Someone else may have made the name first: accept only our own real
    // folder, and keep it private.
    struct stat info;
    if (::lstat(native.constData(), &info) != 0)
        return QStringLiteral("Cannot inspect %1").arg(candidate);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder (a link or a file stands there)").arg(candidate);
    if (info.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user").arg(candidate);
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return QStringLiteral("Cannot make %1 private").arg(candidate);
#else
    QFileInfo info(candidate);
    if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isDir()))
        return QStringLiteral("%1 is not a folder (a link or a file stands there)").arg(candidate);
    if (!QDir().mkpath(candidate))
        return QStringLiteral("Cannot create %1").arg(candidate);
    QFile::setPermissions(candidate, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    return {};
}

// Inside the user's folder every process works in a folder of its own, so
// two runs at the same time never share a file. It lasts as long as the
// process (every WorkingFolder on that user's folder shares it) and goes when
// the process ends; the folders of processes that died are removed when the
// first one is made.
const QString kProcessFolderPrefix = QStringLiteral("run-");

std::map<QString, std::unique_ptr<ProcessFolder>> &processFolders() // by user folder
{
    static std::map<QString, std::unique_ptr<ProcessFolder>> folders;
    return folders;
}

QString processFolderIn(const QString &userFolder, QString *error)
{
    auto &folders = processFolders();
    auto known = folders.find(userFolder);
    if (known == folders.end()) {
        ProcessFolder::removeAbandoned(userFolder, kProcessFolderPrefix);
        std::unique_ptr<ProcessFolder> made = ProcessFolder::create(userFolder, kProcessFolderPrefix, 0700, error);
        if (!made)
            return {};
        known = folders.emplace(userFolder, std::move(made)).first;
    }
    return known->second->path();
}

} // namespace

void WorkingFolder::removeProcessFolders()
{
    processFolders().clear(); // each folder goes, then its lock
}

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
    const QString userFolder = QDir::cleanPath(QDir(m_base).filePath(folderName()));
    m_error = privateFolderProblem(userFolder);
    if (!m_error.isEmpty())
        return {};
    const QString runFolder = processFolderIn(userFolder, &m_error);
    if (runFolder.isEmpty())
        return {};
    // Made again if someone removed it, and kept private.
    m_error = privateFolderProblem(runFolder);
    if (!m_error.isEmpty())
        return {};
    m_path = runFolder;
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
    defuseTrailingDotsAndBlanks(safe);
    if (safe.startsWith(u'.'))
        safe[0] = u'_';
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    if (isReservedDeviceName(safe))
        safe.prepend(u'_');
    safe = bounded(safe);
    defuseTrailingDotsAndBlanks(safe); // a cut may end at a dot or a blank
    return safe;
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
    if (m_addressOfName.contains(wanted.toLower())) {
        // Names are never given back, so every number below the one this
        // name took last is still taken: the search goes on from there
        // instead of trying 2, 3, ... again for each new address.
        qsizetype &next = m_nextNumber[wanted.toLower()];
        next = qMax<qsizetype>(next, 2);
        do {
            name = numbered(wanted, next++);
        } while (m_addressOfName.contains(name.toLower()));
    }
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
