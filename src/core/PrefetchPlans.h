#pragma once

#include "platform/http/Prefetcher.h"

#include <QList>
#include <QString>

class Inet;
class Vellora;
class WorkingFolder;

// What the course and its host will ask the server for next, in their order,
// for fetching it ahead. A plan holds only requests that will be made when
// nothing is cancelled: it ends where the course would stop, and a
// collection's catalogue is a barrier (a collection without a name stops
// the loading).
namespace PrefetchPlans {

// The loading of My Favorites from its favourite lines: per new collection
// its catalogue and field configuration, per favourite its compound
// document (for an XML object), its description and its thumbnail, each
// made as ServerRequests makes it. `timeoutInForce` is the component's
// time-out as the loading starts; downloads are planned only where they can
// be kept in `folder`.
QList<Prefetcher::Step> loading(const QString &favorites, const QString &serverUrl, int timeoutInForce,
                                WorkingFolder &folder);

// After Finish: the objects a host reads, item after item, each followed by
// its displayed pages; those already fetched are not fetched again. Each
// object counts as one favourite of the window.
QList<Prefetcher::Step> objects(const Vellora &vellora, int timeoutInForce);

// Fetches `plan` ahead on `inet`, in place of any plan before it; the
// answers wait in `folder`.
void fetchAhead(Inet &inet, WorkingFolder &folder, const QList<Prefetcher::Step> &plan);

} // namespace PrefetchPlans
