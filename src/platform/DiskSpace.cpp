/*
 * Reports the room ordinary users have left on a folder's file system, and builds "disk is full"
 * messages from byte counts; the functions share no state.
 */
#include "platform/DiskSpace.h"

#include <QFile>
#include <QLocale>

#include <sys/statvfs.h>

namespace DiskSpace {

std::optional<qint64> freeBytes(const QString &folder)
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return std::nullopt;
    // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4,096,000.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

QString noRoomMessage(const QString &what, const QString &folder, qint64 needed, qint64 free, bool more)
{
    const QString need = needed < 0 ? QStringLiteral("more than that")
        : more                      ? sizeText(needed) + QStringLiteral(" more")
                                    : sizeText(needed);
    // A negative free count is shown as zero bytes.
    return QStringLiteral("The disk is full: %1 needs %2 in %3, where %4 are free")
        .arg(what, need, folder, sizeText(qMax<qint64>(free, 0)));
}

} // namespace DiskSpace
