#include "core/PrefetchPlans.h"

#include "collection/ServerRequests.h"
#include "core/FavoritesFormat.h"
#include "core/Vellora.h"
#include "item/Item.h"
#include "platform/GeneralFunctions.h"
#include "platform/NumberedError.h"
#include "platform/WorkingFolder.h"
#include "platform/http/Inet.h"

#include <QHash>

namespace {

using Step = Prefetcher::Step;

// A collection's item slots are numbered in 16 bits: the loading stops at
// the favourite that would need slot 32767.
constexpr qint32 kMostItemsOfCollection = 32766;

// The plan's steps in the order the course makes its requests, each with
// the time-out it will be made with: its own, or the one the requests
// before it left in force.
class PlanInOrder
{
public:
    explicit PlanInOrder(int timeoutInForce)
        : m_inForce(timeoutInForce)
    {
    }

    void add(const HttpRequest &request, qint32 favourite, bool barrier = false)
    {
        const int timeout = request.timeoutWith(m_inForce);
        m_inForce = request.timeoutLeft(m_inForce);
        // One the component refuses at once is asked for all the same, and
        // sets its time-outs as well; it is only not fetched ahead.
        if (!request.leavesItsServer())
            m_plan.append({request.address, request.kind, timeout, favourite, barrier});
    }
    QList<Step> plan() const { return m_plan; }

private:
    int m_inForce;
    QList<Step> m_plan;
};

} // namespace

QList<Step> PrefetchPlans::loading(const QString &favorites, const QString &serverUrl, int timeoutInForce,
                                   WorkingFolder &folder)
{
    PlanInOrder plan(timeoutInForce);
    QHash<QString, qint32> itemsOf; // alias -> its favourites so far
    try {
        qsizetype pos = 1;
        for (qint32 favourite = 0; pos < favorites.size(); ++favourite) {
            qsizetype end = 0;
            const QString line = FavoritesFormat::lineAt(favorites, pos, end);
            const FavoritesFormat::Favorite read = FavoritesFormat::readFavorite(line);
            pos = end + 1;
            if (!itemsOf.contains(read.alias)) {
                plan.add(ServerRequests::catalogue(serverUrl), favourite, true);
                plan.add(ServerRequests::configuration(serverUrl, read.alias), favourite);
            }
            if (++itemsOf[read.alias] > kMostItemsOfCollection)
                break;
            const QString object = ServerRequests::addressOf(serverUrl, read.objectPath);
            if (GeneralFunctions::getExtension(object) == u"XML" && Item::hasLocalFileFor(object, &folder))
                plan.add(ServerRequests::download(object, serverUrl), favourite);
            plan.add(ServerRequests::description(serverUrl, read.alias, read.pointer), favourite);
            const QString icon = ServerRequests::addressOf(serverUrl, read.iconPath);
            if (icon.size() > Item::MostAddressLength)
                break; // its local name cannot be made: the loading stops
            if (Item::hasLocalFileFor(icon, &folder))
                plan.add(ServerRequests::download(icon, serverUrl), favourite);
        }
    } catch (const NumberedError &) {
        // The loading stops at a line it cannot read.
    }
    return plan.plan();
}

QList<Step> PrefetchPlans::objects(const Vellora &vellora, int timeoutInForce)
{
    PlanInOrder plan(timeoutInForce);
    qint32 counted = 0;
    const auto add = [&plan, &counted](const Item &item) {
        if (const std::optional<HttpRequest> request = item.objectRequestToFetch())
            plan.add(*request, counted++);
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
    return plan.plan();
}

void PrefetchPlans::fetchAhead(Inet &inet, WorkingFolder &folder, const QList<Step> &plan)
{
    inet.prefetcher().start(plan, folder.path());
}
