#pragma once

#include "item/MetadataValue.h"
#include "platform/VelloraExport.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class Inet;
class Metadata;
class PageBudget;
struct CompoundKind;

// One favourite of a collection, or one page of a compound object: the
// addresses of its thumbnail and object, its record pointer, the local files
// once downloaded, its metadata values and, for a compound object, its pages.
//
// A host keeps the items it was given as long as it likes: items are handed
// out as shared pointers, and a page handed out by returnLeaf keeps the
// favourite it belongs to (with all its pages) alive, so its itemParent
// stays valid too.
class VELLORA_API Item : public std::enable_shared_from_this<Item>
{
public:
    Item();
    ~Item();
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;

    QString szIconURL;
    QString szObjectURL;
    QString szMetadataPtr;
    QString workingDir;
    QString szCollection;
    QString szIconFile;
    QString szObjectFile;
    bool bDisplay = true;
    Item *itemParent = nullptr; // the compound object a page belongs to; it owns the page
    bool bParentMeta = false;
    qint32 lPages = 0;

    bool Init(const QString &szTempCol, const QString &szTempIcon, const QString &szTempObj,
              const QString &szTempMeta, std::shared_ptr<Metadata> metaTemp);
    qint32 returnNumberofMetaDisplay() const;
    QString returnMetadataFieldname(qint16 index) const;
    QString returnMetadata(qint32 index) const;
    std::shared_ptr<Item> returnLeaf(qint32 index) const;
    QString extractFileName(const QString &szPath) const;
    // The downloads try four times, then give up quietly (getIcon with a
    // message). A request cancelled while it waits is the run being stopped:
    // it is not tried again, and its NumberedError reaches the caller.
    QString getIcon();
    QString getObject();
    QString returnMediaType() const;
    QString returnTitle() const;
    QString returnMetadataFieldDisplay(qint32 iIndex) const;
    QString downloadMetadata(std::shared_ptr<Metadata> tempMeta);
    QString returnMetadataDisplay(qint32 lIndex) const;

    // What the item's requests look like, for fetching them ahead: the
    // time-outs in force for them, the address of a record's description,
    // and whether an address can be fetched into a local file.
    static constexpr int DownloadTimeout = 60;    // each attempt of a download
    static constexpr int DescriptionTimeout = 60; // each attempt of a description
    static constexpr int LaterTimeout = 10;       // what requests after a description inherit
    // Positions in an address are 16-bit (extractFileName): a longer one has no local name.
    static constexpr qsizetype MostAddressLength = 32767;
    // A compound object's document is read whole to find its pages: a larger
    // one is refused unread. Real ones, a few thousand pages with their
    // descriptions, take a few MiB.
    static constexpr qint64 MostCompoundDocumentBytes = 32 * 1024 * 1024;
    static QString descriptionAddress(const QString &serverUrl, const QString &rootdir, const QString &pointer);
    static bool hasLocalFileFor(const QString &address);
    // The address getObject() will fetch; empty when it will fetch nothing.
    QString objectAddressToFetch() const;

private:
    friend struct ItemInternals;

    void parseDescription(const QString &response);
    bool loadLeaves(const QString &xml, const CompoundKind &kind);
    // What keeps this item alive for a holder: the favourite at the top of
    // its family of pages, or nothing for an item nobody shares.
    std::shared_ptr<Item> familyKeeper() const;

    bool downloadFile(const QString &address, const QString &localPath);
    QString localFileFor(const QString &address) const;
    bool loadCompoundObject();
    bool initLeaf(const QString &entry, qint32 index, const CompoundKind &kind);
    // The favourite at the top of this item's family of pages.
    Item &familyTop();
    // What the family's pages draw on (the favourite's budget).
    PageBudget &pageBudget();
    // Whether the budget has no page left; says so once.
    bool pageLimitReached();
    qint32 displayedFieldPosition(qint32 k) const;
    const MetadataValue &recordAt(qint32 index) const;
    const Item &metadataParent() const; // the item a page takes its metadata from

    Inet &inet;
    std::shared_ptr<Metadata> meta;
    std::vector<std::unique_ptr<Item>> leaves; // pages 0 .. lPages-1 and one empty slot
    std::weak_ptr<Item> m_familyRoot; // for a page: the favourite that owns its family
    std::shared_ptr<PageBudget> m_pageBudget; // for a favourite: what its pages over all levels draw on
    bool m_nestingShown = false;      // for a favourite: nesting too deep was reported
    std::optional<std::vector<MetadataValue>> metaValues; // absent until downloadMetadata ran
};
