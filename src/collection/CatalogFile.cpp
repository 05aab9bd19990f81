// Reading the server's catalogue: a ">CATALOG" marker line, then one entry
// per line: alias, tab, display name, tab, further columns.

#include "collection/ContentCollection.h"

#include "platform/GeneralFunctions.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"

namespace {

// The lines after the marker line whose first character is printable and
// not "#", each with its own line feed.
QString entryLines(const QString &text)
{
    QString entries;
    qsizetype lineFeed = text.indexOf(u'\n', 7);
    while (lineFeed >= 0) {
        const qsizetype start = lineFeed + 1;
        const qsizetype next = text.indexOf(u'\n', start);
        if (start < text.size() && GeneralFunctions::isPrintable(text.at(start)) && text.at(start) != u'#')
            entries += text.mid(start, next < 0 ? -1 : next - start + 1);
        lineFeed = next;
    }
    return entries;
}

} // namespace

void ContentCollection::raiseCatalogUnusable()
{
    raiseError(ErrorNumber::ServerNotFound, QStringLiteral("Error Parsing Catalog File"));
}

QString ContentCollection::parseCatalog(const QString &rawText) const
{
    // Raises Overflow beyond 32,767 characters: positions are 16-bit.
    const QString text = GeneralFunctions::stripComments(rawText);
    if (text.left(8).toUpper() != u">CATALOG") {
        Prompt::current().show(QStringLiteral("Error: Invalid Catalog File."), QStringLiteral("Error"),
                               Prompt::Buttons::Ok, Prompt::Icon::None);
        return {};
    }

    const QString entries = entryLines(text);
    QString name;
    qsizetype pos = 0;
    while (pos < entries.size()) {
        // Both tab searches run on into the following lines when the entry's
        // own line has none.
        const qsizetype aliasEnd = entries.indexOf(u'\t', pos);
        if (aliasEnd < 0)
            raiseCatalogUnusable();
        const QStringView alias = QStringView(entries).mid(pos, aliasEnd - pos);

        qsizetype nameStart = aliasEnd + 1;
        while (nameStart < entries.size() && !GeneralFunctions::isPrintable(entries.at(nameStart)))
            ++nameStart;
        const qsizetype nameEnd = entries.indexOf(u'\t', nameStart);
        if (alias == szRootdir) {
            if (nameEnd < 0)
                raiseCatalogUnusable();
            name = entries.mid(nameStart, nameEnd - nameStart); // the last matching entry wins
        }

        const qsizetype lineEnd = entries.indexOf(u'\n', nameEnd >= 0 ? nameEnd : nameStart);
        if (lineEnd < 0)
            break;
        pos = lineEnd + 1;
    }
    return name;
}
