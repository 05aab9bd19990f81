#pragma once

#include <memory>
#include <vector>

class ContentCollection;

// The collections of one wizard run, in the order in which their alias first
// occurs in My Favorites. Entries 0 .. lNumCollections-1 hold collections;
// the array always has at least one more entry, which is empty.
using CollectionArray = std::vector<std::unique_ptr<ContentCollection>>;
