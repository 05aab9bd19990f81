#include "platform/AtomicFile.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {
QString temporaryTemplate(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    return info.absolutePath() + QStringLiteral("/.part-XXXXXX");
}
} // namespace

AtomicFile::AtomicFile(const QString &finalPath)
    : QTemporaryFile(temporaryTemplate(finalPath))
    , m_finalPath(finalPath)
{
}

AtomicFile::~AtomicFile() = default; // an uncommitted temporary file is removed

bool AtomicFile::adopt(const QString &path)
{
    if (!isOpen() || !flush())
        return false;
    // The hidden temporary name now holds that file; what this object has
    // open is the empty one it replaced, which goes as it closes.
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(path).toStdString(), QFile::encodeName(fileName()).toStdString(),
                            failure);
    return !failure;
}

bool AtomicFile::commit()
{
    if (!isOpen())
        return false;
    const bool written = !m_cancelled && flush() && error() == QFileDevice::NoError;
    close();
    if (!written)
        return false;
    const std::string from = QFile::encodeName(fileName()).toStdString();
    const std::string to = QFile::encodeName(m_finalPath).toStdString();
    // The old entry (a link included: it is removed, never followed) goes
    // first: ext4 flushes a file to disk when it is renamed over another one,
    // which would cost more than the download. Only this process writes in
    // the folder, so nobody sees the moment without a file.
    std::error_code failure;
    std::filesystem::remove(to, failure);
    std::filesystem::rename(from, to, failure);
    if (failure)
        return false;
    setAutoRemove(false);
    return true;
}
