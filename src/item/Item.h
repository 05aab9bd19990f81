#pragma once

#include "collection/ServerSession.h"
#include "item/MetadataValue.h"
#include "platform/VelloraExport.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class Metadata;
class PageBudget;
struct HttpRequest;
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
    // An item of its own, outside any collection: it has no HTTP component
    // and no folder, so its fetches fail as a failed fetch does.
    Item();
    // An item of a run: its requests go through the session's component,
    // its downloads into the session's folder (a folder that cannot be made
    // is said at once, and the item is made all the same).
    explicit Item(const ServerSession &session);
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

    // Positions in an address are 16-bit (extractFileName): a longer one has no local name.
    static constexpr qsizetype MostAddressLength = 32767;
    // A compound object's document is read whole to find its pages: a larger
    // one is refused unread. Real ones, a few thousand pages with their
    // descriptions, take a few MiB.
    static constexpr qint64 MostCompoundDocumentBytes = 32 * 1024 * 1024;
    // Whether a download from `address` can be kept in `folder`; for
    // fetching ahead.
    static bool hasLocalFileFor(const QString &address, WorkingFolder *folder);
    // The request getObject() will make; none when it will fetch nothing.
    std::optional<HttpRequest> objectRequestToFetch() const;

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

    ServerSession m_session;
    std::shared_ptr<Metadata> meta;
    std::vector<std::unique_ptr<Item>> leaves; // pages 0 .. lPages-1 and one empty slot
    std::weak_ptr<Item> m_familyRoot; // for a page: the favourite that owns its family
    std::shared_ptr<PageBudget> m_pageBudget; // for a favourite: what its pages over all levels draw on
    bool m_nestingShown = false;      // for a favourite: nesting too deep was reported
    std::optional<std::vector<MetadataValue>> metaValues; // absent until downloadMetadata ran
};
