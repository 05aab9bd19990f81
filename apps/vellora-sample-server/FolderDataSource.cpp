/*
 * Serves files from a root folder resolved once to its canonical path. Each request is resolved
 * the same way and checked to stay under that root before being read.
 */
#include "FolderDataSource.h"

#include "FavoritesPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// canonicalFilePath is empty when the root does not exist, and then every lookup gives nothing.
FolderDataSource::FolderDataSource(const QString &root)
    : canonicalRoot(QFileInfo(root).canonicalFilePath())
{
}

std::optional<QList<Favorite>> FolderDataSource::favorites() const
{
    const auto text = file(QStringLiteral("/favorites.txt"));
    if (!text)
        return std::nullopt;
    return FavoritesPage::parseList(QString::fromUtf8(*text));
}

std::optional<QByteArray> FolderDataSource::file(const QString &path) const
{
    if (canonicalRoot.isEmpty())
        return std::nullopt;
    const QFileInfo info(canonicalRoot + path);
    // The canonical path resolves every link: it must still lie inside the root.
    const QString canonical = info.canonicalFilePath();
    // Comparing with root plus "/" rejects a sibling such as "/data2" for root "/data", and the
    // root itself.
    if (canonical.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        return std::nullopt;
    // Directories and other non-files give nothing.
    if (!QFileInfo(canonical).isFile())
        return std::nullopt;
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
