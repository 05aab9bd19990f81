#pragma once

#include <memory>
#include <vector>

class ContentCollection;

// The collections of one wizard run, in the order in which their alias first
// occurs in My Favorites. Entries 0 .. lNumCollections-1 hold collections;
// the array always has at least one more entry, which is empty. Shared: the
// run that loads them and the plug-in object that keeps them both hold them.
using CollectionArray = std::vector<std::shared_ptr<ContentCollection>>;
