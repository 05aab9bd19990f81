#include "collection/ContentCollection.h"

#include "collection/Metadata.h"
#include "collection/ServerRequests.h"
#include "collection/ServerSession.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "platform/http/RequestCancelled.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"

ContentCollection::ContentCollection()
    : meta(std::make_shared<Metadata>())
{
    // Slot 0 and the slot after the last item stay empty.
    items.resize(2);
}

ContentCollection::ContentCollection(WorkingFolder &downloads)
    : ContentCollection()
{
    folder = &downloads;
}

ContentCollection::~ContentCollection() = default;

bool ContentCollection::Initialize(Inet &inetTemp)
{
    inet = &inetTemp;
    meta->m_inet = &inetTemp;
    // A failed lookup has shown its own message; the caller only learns
    // that the collection is not usable.
    return fetchCatalog();
}

bool ContentCollection::fetchCatalog()
{
    try {
        const QString text = inet->fetchText(ServerRequests::catalogue(szURL));
        szCollectionName = parseCatalog(text);
        if (szCollectionName.isEmpty())
            raiseCatalogUnusable();
        return true;
    } catch (const NumberedError &error) {
        showError(error.description() + QStringLiteral(" while attempting to get Collection Name."));
        return false;
    }
}

qint32 ContentCollection::numItems() const
{
    return qint32(items.size()) - 2;
}

qint32 ContentCollection::numItemsDis() const
{
    qint32 count = 0;
    for (qint32 i = 1; i <= numItems(); ++i) {
        if (items[std::size_t(i)]->bDisplay)
            ++count;
    }
    return count;
}

std::shared_ptr<Item> ContentCollection::retrieveDisItem(qint32 iIndex) const
{
    qint32 count = 0;
    for (qint32 i = 1; i <= numItems(); ++i) {
        const std::shared_ptr<Item> &item = items[std::size_t(i)];
        if (item->bDisplay && ++count == iIndex)
            return item;
    }
    return nullptr;
}

std::shared_ptr<Item> ContentCollection::retrieveItem(qint32 iIndex) const
{
    // Slots 0 and n + 1 exist and are empty; anything beyond has no slot.
    if (iIndex < 0 || std::size_t(iIndex) >= items.size())
        raiseSubscriptOutOfRange();
    return items[std::size_t(iIndex)];
}

bool ContentCollection::retrieveMetadataFields()
{
    meta->HomeInURL = szURL;
    meta->Rootdir = szRootdir;
    // A collection without a usable configuration simply has no fields (or
    // those read before the failing line); its messages are shown by the load.
    meta->getConfigFile();
    return true;
}

bool ContentCollection::addItem(const QString &szObject, const QString &szIcon, const QString &szMetadata)
{
    // Slot numbers are 16-bit: the new last slot must still have a number.
    const std::size_t slot = items.size() - 1;
    toInt16(qint64(slot) + 1);
    items.emplace_back();

    bool result = true;
    items[slot] = std::make_shared<Item>(ServerSession{inet, folder, szURL});
    Item &item = *items[slot];
    try {
        if (!item.Init(szCollectionName, szIcon, szObject, szMetadata, meta))
            result = false;
        item.downloadMetadata(meta);
        item.getIcon();
    } catch (const RequestCancelled &) {
        // The run is stopping: the favourite under way is not kept half
        // loaded, as a Cancel between two favourites keeps none.
        items.erase(items.begin() + std::ptrdiff_t(slot));
        throw;
    }
    return result;
}
