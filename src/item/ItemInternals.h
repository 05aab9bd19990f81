#pragma once

#include "item/Item.h"

// The readers of the server's formats inside an item, reachable for tests of
// the formats; the program reaches them only through downloadMetadata and
// Init. Internal to the library.
struct ItemInternals
{
    static void parseDescription(Item &item, const QString &response) { item.parseDescription(response); }
    static bool loadLeaves(Item &item, const QString &xml, const CompoundKind &kind)
    {
        return item.loadLeaves(xml, kind);
    }
};
