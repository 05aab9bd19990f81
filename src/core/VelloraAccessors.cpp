// The getters through which the host reads the result of the last run. They
// handle no error: a bad number reaches the host as a NumberedError.

#include "core/Vellora.h"

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "item/Item.h"
#include "platform/ErrorRaising.h"

namespace {

const Metadata &metadataOf(const ContentCollection &collection)
{
    if (!collection.meta)
        raiseObjectNotSet();
    return *collection.meta;
}

} // namespace

ContentCollection &Vellora::collectionAt(qint32 index) const
{
    // Before the first run there are no entries at all.
    if (index < 0 || std::size_t(index) >= colCollections.size())
        raiseSubscriptOutOfRange();
    ContentCollection *collection = colCollections[std::size_t(index)].get();
    if (!collection)
        raiseObjectNotSet();
    return *collection;
}

qint32 Vellora::returnNumItems() const
{
    qint32 total = 0;
    for (qint32 c = 0; c < lNumCollections; ++c)
        total += collectionAt(c).numItemsDis();
    return total;
}

// A number that no collection reaches (below 1, or past the last displayed
// item) is looked up unchanged in collection 0.
Vellora::HostSlot Vellora::findCollection(qint32 lIndex) const
{
    qint32 before = 0;
    for (qint32 c = 0; c < lNumCollections; ++c) {
        const qint32 through = before + collectionAt(c).numItemsDis();
        if (lIndex <= through)
            return {c, before};
        before = through;
    }
    return {0, 0};
}

std::shared_ptr<Item> Vellora::getItem(qint32 lIndex) const
{
    const HostSlot slot = findCollection(lIndex);
    return collectionAt(slot.collection).retrieveDisItem(lIndex - slot.offset);
}

Item &Vellora::itemAt(qint32 lIndex) const
{
    const std::shared_ptr<Item> item = getItem(lIndex);
    if (!item)
        raiseObjectNotSet();
    return *item; // the collection keeps it alive for the getter's call
}

QString Vellora::getObject(qint32 lIndex)
{
    // Held for the call: while the download waits, a handler of the host may
    // start another run or delete this object.
    const std::shared_ptr<Item> item = getItem(lIndex);
    if (!item)
        raiseObjectNotSet();
    item->getObject(); // fetches the file when needed; the path is read below
    return item->szObjectFile;
}

QString Vellora::getMediaType(qint32 lIndex) const
{
    return itemAt(lIndex).returnMediaType();
}

QString Vellora::getTitle(qint32 lIndex) const
{
    return itemAt(lIndex).returnMetadata(0);
}

QString Vellora::getMetadata(qint32 lIndex, qint32 iField) const
{
    return itemAt(lIndex).returnMetadataDisplay(iField);
}

qint32 Vellora::numMetadataFields(qint32 lItem) const
{
    return metadataOf(collectionAt(findCollection(lItem).collection)).numDisplay();
}

QString Vellora::getMetadataFieldName(qint32 lItem, qint32 iIndex) const
{
    const Metadata &meta = metadataOf(collectionAt(findCollection(lItem).collection));
    // The iIndex-th displayed field; past the last one the walk ends on the
    // configuration's empty spare entry.
    qint32 j = 0;
    qint32 displayed = 0;
    for (; j < meta.countFields; ++j) {
        if (!meta.returnDisplay(j))
            continue;
        if (displayed == iIndex)
            break;
        ++displayed;
    }
    return meta.returnFieldName(j);
}
