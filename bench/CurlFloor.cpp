#include "CurlFloor.h"

#include <QDir>
#include <QFile>

namespace {

QString errorFile(const QString &workFolder)
{
    return QDir(workFolder).filePath(QStringLiteral("curl.errors"));
}

bool writeCurlConfig(const QString &fileName, const QString &baseUrl, const QStringList &targets)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &target : targets) {
        QString url = baseUrl + target;
        url.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        file.write("url = \"" + url.toUtf8() + "\"\noutput = \"/dev/null\"\n");
    }
    return true;
}

std::optional<Usage> measureCurl(const QString &curl, const QString &baseUrl, const QStringList &targets,
                                 const QStringList &mode, const QString &workFolder)
{
    const QString config = QDir(workFolder).filePath(QStringLiteral("curl.config"));
    if (!writeCurlConfig(config, baseUrl, targets))
        return std::nullopt;
    // --silent does not stop the progress meter of the parallel mode; this
    // does, and keeps the error messages, which go to a file: our runs are silenced.
    const QStringList common{QStringLiteral("--no-progress-meter"), QStringLiteral("--stderr"), errorFile(workFolder),
                             QStringLiteral("--globoff"), QStringLiteral("--path-as-is"), QStringLiteral("--config"),
                             config};
    return measure(curl, mode + common);
}

} // namespace

std::optional<Usage> measureSequentialCurl(const QString &curl, const QString &baseUrl, const QStringList &targets,
                                           const QString &workFolder)
{
    return measureCurl(curl, baseUrl, targets, {}, workFolder);
}

std::optional<Usage> measureParallelCurl(const QString &curl, const QString &baseUrl, const QStringList &targets,
                                         int connections, const QString &workFolder)
{
    // --parallel-immediate opens the connections at once instead of waiting to
    // learn whether the first one could carry several requests (HTTP/2).
    return measureCurl(curl, baseUrl, targets,
                       {QStringLiteral("--parallel"), QStringLiteral("--parallel-immediate"),
                        QStringLiteral("--parallel-max"), QString::number(connections)},
                       workFolder);
}

QString curlError(const QString &workFolder)
{
    QFile file(errorFile(workFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}
