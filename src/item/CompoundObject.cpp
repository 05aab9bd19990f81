// Compound objects: an item whose object is an XML description of its
// pages (a post card, a picture cube, a document or a monograph). Each page
// becomes an Item of its own, owned by the compound item.

#include "item/Item.h"

#include "collection/Metadata.h"
#include "item/CompoundKind.h"
#include "item/PageEntries.h"
#include "item/PagePointer.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"
#include "platform/TextDecoding.h"

#include <QFile>

namespace {

// A page may be a compound object in turn; a description that contains
// itself, directly or through others, must not recurse without end.
constexpr int kMaxNesting = 8;

void checkNesting(const Item &item)
{
    int depth = 0;
    for (const Item *outer = item.itemParent; outer; outer = outer->itemParent) {
        if (outer->szObjectURL == item.szObjectURL || ++depth >= kMaxNesting)
            raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Error: Compound objects nested too deeply."));
    }
}

QString readCompoundDocument(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Error downloading compound object."));
    return TextDecoding::decode(file.readAll());
}

} // namespace

bool Item::loadCompoundObject()
{
    try {
        checkNesting(*this);
        const QString xml = readCompoundDocument(getObject());
        const CompoundKind *kind = CompoundKinds::detect(xml);
        if (!kind)
            raiseError(ErrorNumber::UnsupportedCompound, QStringLiteral("Error: Unsupported Document Type."));
        const bool result = loadLeaves(xml, *kind);
        Item *first = leaves.front().get(); // loadLeaves leaves two slots at least
        if (!first)
            raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Error: Compound object without pages."));
        // The first page stands for the whole object: selected, and showing
        // the object's own title and description.
        first->bDisplay = true;
        first->bParentMeta = true;
        return result;
    } catch (const NumberedError &error) {
        showError(error.description());
        return false;
    }
}

bool Item::loadLeaves(const QString &xml, const CompoundKind &kind)
{
    leaves.clear();
    leaves.resize(2);
    qint32 count = 0;
    PageEntries entries(xml, kind);
    while (entries.atEntry()) {
        leaves.resize(std::size_t(count) + 2);
        const std::optional<QString> entry = entries.current();
        if (!entry) {
            // Pages already made stay, but the count is not updated.
            if (kind.failsLoudly)
                raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Error: Page entry without its end tag."));
            return false;
        }
        leaves[std::size_t(count)] = std::make_unique<Item>();
        // A holder of the page keeps the whole family alive, not only the page.
        leaves[std::size_t(count)]->m_familyRoot = familyKeeper();
        initLeaf(*entry, count, kind);
        ++count;
        entries.next();
    }
    lPages = count;
    return true;
}

bool Item::initLeaf(const QString &entry, qint32 index, const CompoundKind &kind)
{
    try {
        Item &page = *leaves.at(std::size_t(index));
        page.itemParent = this;
        if (!meta)
            raiseObjectNotSet();

        const QString address = meta->HomeInURL + pageAddress(entry, kind);

        // The page's own image serves as its thumbnail.
        page.Init(szCollection, address, address, pagePointer(entry), meta);
        page.downloadMetadata(meta);
        page.bDisplay = false;
        return true;
    } catch (const NumberedError &error) {
        showError(error.description(), kind.failureTitle);
        return false;
    }
}

std::shared_ptr<Item> Item::returnLeaf(qint32 index) const
{
    if (index < 0)
        raiseSubscriptOutOfRange();
    if (index >= lPages)
        return nullptr;
    if (std::size_t(index) >= leaves.size())
        raiseSubscriptOutOfRange();
    Item *page = leaves[std::size_t(index)].get();
    if (!page)
        return nullptr;
    // Shares the ownership of the family's favourite: the page, its parent
    // and its siblings live as long as any holder keeps one of them.
    return std::shared_ptr<Item>(familyKeeper(), page);
}

std::shared_ptr<Item> Item::familyKeeper() const
{
    if (std::shared_ptr<Item> root = m_familyRoot.lock())
        return root;
    return std::const_pointer_cast<Item>(weak_from_this().lock());
}
