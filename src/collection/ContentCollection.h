#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class Inet;
class Item;
class Metadata;
class WorkingFolder;

// One collection of the user's favourites: its display name from the
// server's catalogue, its field configuration, and its items in the order
// they were added (numbered from 1).
class ContentCollection
{
public:
    // Its items have no folder to download into.
    ContentCollection();
    // Its items download into `downloads`.
    explicit ContentCollection(WorkingFolder &downloads);
    ~ContentCollection();
    ContentCollection(const ContentCollection &) = delete;
    ContentCollection &operator=(const ContentCollection &) = delete;

    QString szCollectionName;
    QString szRootdir;  // the alias, beginning with "/"
    QString szURL;      // the server URL as chosen on the welcome page
    std::shared_ptr<Metadata> meta;

    // The collection, its configuration and its items make their requests
    // through `inetTemp`.
    bool Initialize(Inet &inetTemp);
    qint32 numItems() const;
    qint32 numItemsDis() const;
    std::shared_ptr<Item> retrieveDisItem(qint32 iIndex) const;
    std::shared_ptr<Item> retrieveItem(qint32 iIndex) const;
    bool retrieveMetadataFields();
    bool addItem(const QString &szObject, const QString &szIcon, const QString &szMetadata);

    // The catalogue reader, reachable for tests of the file format.
    QString parseCatalog(const QString &text) const;

private:
    bool fetchCatalog();
    // No name to be had from the catalogue: no entry for the alias, or one
    // that cannot be read.
    [[noreturn]] static void raiseCatalogUnusable();

    // Shared: a host may keep an item after the collection has gone.
    std::vector<std::shared_ptr<Item>> items; // slot 0 and the last slot stay empty
    Inet *inet = nullptr;
    WorkingFolder *folder = nullptr;
};
