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

bool AtomicFile::commit()
{
    if (!isOpen())
        return false;
    const bool written = !m_cancelled && flush() && error() == QFileDevice::NoError;
    close();
    if (!written)
        return false;
    // rename() replaces the entry at the final name, a link included, in one step.
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(fileName()).toStdString(),
                            QFile::encodeName(m_finalPath).toStdString(), failure);
    if (failure)
        return false;
    setAutoRemove(false);
    return true;
}
