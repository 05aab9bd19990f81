#include "platform/DamagedStoreFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {

struct FileState
{
    QString path;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileState &) const = default;
};

FileState stateOf(const QString &file)
{
    const QFileInfo info(file);
    return {info.absoluteFilePath(), info.size(), info.lastModified()};
}

// The last file found damaged and not set aside yet.
std::optional<FileState> g_damaged;

} // namespace

namespace DamagedStoreFile {

bool check(const QSettings &store, const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    const FileState now = stateOf(file);
    // Qt parses the lines of a file when a key is first asked for, and
    // reports a fault only then: every line is parsed here.
    store.allKeys();
    if (store.status() == QSettings::FormatError)
        g_damaged = now;
    return g_damaged == now;
}

QString setAside(const QString &file)
{
    const QString base = file + QStringLiteral(".damaged");
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + u'-' + QString::number(n);
    if (!QFile::rename(file, target))
        return {};
    g_damaged.reset();
    return target;
}

QString notice(const QString &file, const QString &keptAs)
{
    return QStringLiteral("The settings file %1 could not be read. It was kept as %2 and a new one was started.")
        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(keptAs));
}

QString noticeTitle()
{
    return QStringLiteral("Settings");
}

} // namespace DamagedStoreFile
