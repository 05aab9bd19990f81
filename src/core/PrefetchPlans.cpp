#include "core/PrefetchPlans.h"

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "core/FavoritesFormat.h"
#include "core/Vellora.h"
#include "item/Item.h"
#include "platform/GeneralFunctions.h"
#include "platform/NumberedError.h"
#include "platform/ServerAddress.h"
#include "platform/WorkingFolder.h"
#include "platform/http/Inet.h"

#include <QHash>

namespace {

using Step = Prefetcher::Step;
using Answer = Prefetcher::Answer;

// A collection's item slots are numbered in 16 bits: the loading stops at
// the favourite that would need slot 32767.
constexpr qint32 kMostItemsOfCollection = 32766;

// The address as the component will be asked for it; empty when the course
// refuses it before asking.
QString onServer(const QString &address, const QString &serverUrl)
{
    try {
        return ServerAddress::onServer(address, serverUrl);
    } catch (const NumberedError &) {
        return {};
    }
}

} // namespace

QList<Step> PrefetchPlans::loading(const QString &favorites, const QString &serverUrl, int timeoutInForce)
{
    QList<Step> plan;
    const auto add = [&plan, &serverUrl](const QString &address, Answer answer, int timeout, qint32 favourite,
                                         bool barrier = false) {
        if (const QString fetched = onServer(address, serverUrl); !fetched.isEmpty())
            plan.append({fetched, answer, timeout, favourite, barrier});
    };
    QHash<QString, qint32> itemsOf; // alias -> its favourites so far
    int timeout = timeoutInForce;   // a request that sets none inherits the last one's
    try {
        qsizetype pos = 1;
        for (qint32 favourite = 0; pos < favorites.size(); ++favourite) {
            qsizetype end = 0;
            const QString line = FavoritesFormat::lineAt(favorites, pos, end);
            const FavoritesFormat::Favorite read = FavoritesFormat::readFavorite(line);
            pos = end + 1;
            if (!itemsOf.contains(read.alias)) {
                plan.append({ContentCollection::catalogAddress(serverUrl), Answer::Text, timeout, favourite, true});
                add(Metadata::configAddress(serverUrl, read.alias), Answer::Text, timeout, favourite);
            }
            if (++itemsOf[read.alias] > kMostItemsOfCollection)
                break;
            const QString object = ServerAddress::join(serverUrl, read.objectPath);
            if (GeneralFunctions::getExtension(object) == u"XML" && Item::hasLocalFileFor(object))
                add(object, Answer::Bytes, Item::DownloadTimeout, favourite);
            add(Item::descriptionAddress(serverUrl, read.alias, read.pointer), Answer::Text,
                Item::DescriptionTimeout, favourite);
            timeout = Item::LaterTimeout;
            const QString icon = ServerAddress::join(serverUrl, read.iconPath);
            if (icon.size() > Item::MostAddressLength)
                break; // its local name cannot be made: the loading stops
            if (!Item::hasLocalFileFor(icon))
                continue;
            add(icon, Answer::Bytes, Item::DownloadTimeout, favourite);
            timeout = Item::DownloadTimeout;
        }
    } catch (const NumberedError &) {
        // The loading stops at a line it cannot read.
    }
    return plan;
}

QList<Step> PrefetchPlans::objects(const Vellora &vellora)
{
    QList<Step> plan;
    qint32 counted = 0;
    const auto add = [&plan, &counted](const Item &item) {
        if (const QString address = item.objectAddressToFetch(); !address.isEmpty())
            plan.append({address, Answer::Bytes, Item::DownloadTimeout, counted++});
    };
    const qint32 count = vellora.returnNumItems();
    for (qint32 i = 1; i <= count; ++i) {
        const std::shared_ptr<Item> item = vellora.getItem(i);
        if (!item)
            continue;
        add(*item);
        for (qint32 p = 0; p < item->lPages; ++p) {
            const std::shared_ptr<Item> page = item->returnLeaf(p);
            if (page && page->bDisplay)
                add(*page);
        }
    }
    return plan;
}

void PrefetchPlans::fetchAhead(const QList<Step> &plan)
{
    Inet::instance().prefetcher().start(plan, WorkingFolder::instance().path());
}
