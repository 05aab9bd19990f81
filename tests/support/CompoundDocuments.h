#pragma once

#include "item/Item.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Compound objects whose pages nest: the document of one level, and the
// pages an item made from such documents holds over all levels.

// A Monograph of `pages` leaves, each at `leafAddress`, record 1.
inline QByteArray monograph(int pages, const QString &leafAddress)
{
    QByteArray xml = "<compoundobject><type>Monograph</type>";
    for (int i = 0; i < pages; ++i)
        xml += "<leafurl>" + leafAddress.toUtf8() + "</leafurl>QELPPTR=1</leafdesc>";
    return xml + "</compoundobject>";
}

// The pages of a compound object over all levels below it.
inline int pagesBelow(const Item &item)
{
    int count = 0;
    for (qint32 i = 0; i < item.lPages; ++i) {
        if (const std::shared_ptr<Item> page = item.returnLeaf(i))
            count += 1 + pagesBelow(*page);
    }
    return count;
}
