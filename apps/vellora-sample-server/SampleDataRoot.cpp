/*
 * Picks the sample data folder from three places in a fixed order, returning the first that
 * applies. The installed folder counts only when an application object exists to locate it and
 * favorites.txt is a file there.
 */
#include "SampleDataRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace SampleDataRoot {

QString defaultRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_SAMPLE_DATA");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (QCoreApplication::instance()) {
        const QString installed
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/vellora/sample"));
        if (QFileInfo(QDir(installed).filePath(QStringLiteral("favorites.txt"))).isFile())
            return QDir::cleanPath(installed);
    }
    // VELLORA_SOURCE_SAMPLE_DATA is a string macro fixed when the program is built.
    return QStringLiteral(VELLORA_SOURCE_SAMPLE_DATA);
}

} // namespace SampleDataRoot
