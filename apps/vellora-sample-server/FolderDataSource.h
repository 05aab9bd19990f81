#pragma once

#include "DataSource.h"

#include <QString>

// Serves a data folder: favorites.txt, catalog.txt, <alias>/index/etc/config.txt,
// <alias>/desc/<pointer>.xml and any other file by its path. Nothing outside the
// folder is ever read, also not through symbolic links.
class FolderDataSource : public DataSource
{
public:
    explicit FolderDataSource(const QString &root);

    std::optional<QList<Favorite>> favorites() const override;
    std::optional<QByteArray> file(const QString &path) const override;

private:
    QString canonicalRoot;
};
