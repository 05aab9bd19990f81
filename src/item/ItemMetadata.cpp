// An item's metadata values: fetched from the server's description service
// and picked out of the answer by the fields' nicknames.

#include "item/Item.h"

#include "collection/Metadata.h"
#include "collection/ServerRequests.h"
#include "item/DescriptionFormat.h"
#include "platform/http/Inet.h"
#include "platform/ErrorRaising.h"

namespace {

constexpr int kFetchAttempts = 4;

} // namespace

QString Item::downloadMetadata(std::shared_ptr<Metadata> tempMeta)
{
    meta = std::move(tempMeta);
    if (!meta)
        return QStringLiteral("False");
    if (!m_session.inet) { // an item outside any run has nobody to ask: as if nothing came
        parseDescription({});
        return QStringLiteral("False");
    }

    QString response;
    bool obtained = true;
    for (int attempt = 1; response.isEmpty(); ++attempt) {
        try {
            int status = 0;
            response = m_session.inet->fetchText(
                ServerRequests::description(meta->HomeInURL, meta->Rootdir, szMetadataPtr), &status);
            // A server's error page is no description: its <title> would
            // become the record's title.
            if (status >= 400)
                response.clear();
        } catch (const NumberedError &error) {
            // The component busy with a request further down the stack is no
            // failed attempt: the caller gets the component's error and the
            // item keeps its values (see Item::downloadFile). A cancelled
            // request is no NumberedError and goes up as it is.
            if (error.number() == ErrorNumber::InetStillExecuting)
                throw;
            // A failed fetch counts as an empty answer. Either way the fetch
            // has ended: there is no request of ours left to wait for.
        }
        if (response.isEmpty() && attempt >= kFetchAttempts) {
            obtained = false;
            break;
        }
    }

    parseDescription(response);
    return obtained ? QStringLiteral("True") : QStringLiteral("False");
}

void Item::parseDescription(const QString &response)
{
    metaValues = DescriptionFormat::read(response, meta.get());
}

qint32 Item::returnNumberofMetaDisplay() const
{
    if (!metaValues)
        raiseSubscriptOutOfRange();
    return qint32(metaValues->size()) - 1;
}

QString Item::returnMetadataFieldname(qint16 index) const
{
    return recordAt(index).szName;
}

QString Item::returnMetadata(qint32 index) const
{
    if (bParentMeta)
        return metadataParent().returnMetadata(index);
    return recordAt(index).szValue;
}

QString Item::returnMetadataFieldDisplay(qint32 iIndex) const
{
    return meta->returnFieldName(displayedFieldPosition(iIndex));
}

QString Item::returnMetadataDisplay(qint32 lIndex) const
{
    if (bParentMeta)
        return metadataParent().returnMetadataDisplay(lIndex);
    return recordAt(displayedFieldPosition(lIndex)).szValue;
}

const MetadataValue &Item::recordAt(qint32 index) const
{
    // No records before the first description, and none outside them.
    if (!metaValues || index < 0 || std::size_t(index) >= metaValues->size())
        raiseSubscriptOutOfRange();
    return (*metaValues)[std::size_t(index)];
}

const Item &Item::metadataParent() const
{
    if (!itemParent)
        raiseObjectNotSet();
    return *itemParent;
}

qint32 Item::displayedFieldPosition(qint32 k) const
{
    // The display flags are read at every call, so a change made in the
    // chooser applies at once. No such field: countFields, the spare slot.
    if (!meta)
        raiseObjectNotSet();
    qint32 shown = 0;
    qint32 i = 0;
    for (; i < meta->countFields; ++i) {
        if (meta->returnDisplay(i)) {
            if (shown == k)
                break;
            ++shown;
        }
    }
    return i;
}
