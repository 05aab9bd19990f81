// Compound objects: an item whose object is an XML description of its
// pages (a post card, a picture cube, a document or a monograph). Each page
// becomes an Item of its own, owned by the compound item.

#include "item/Item.h"

#include "collection/Metadata.h"
#include "collection/ServerRequests.h"
#include "item/CompoundKind.h"
#include "item/PageBudget.h"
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

bool nestedTooDeeply(const Item &item)
{
    int depth = 0;
    for (const Item *outer = item.itemParent; outer; outer = outer->itemParent) {
        if (outer->szObjectURL == item.szObjectURL || ++depth >= kMaxNesting)
            return true;
    }
    return false;
}

// A failure that every page of a hostile document would repeat is shown
// once for the favourite.
void showErrorOnce(bool &shown, const QString &text)
{
    if (!shown)
        showError(text);
    shown = true;
}

// The document as text. It is read whole, and as text it takes twice its
// bytes again: one larger than the cap is refused before it is read, so that
// a server's answer of any size costs bounded memory.
QString readCompoundDocument(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("The compound object could not be downloaded."));
    if (file.size() > Item::MostCompoundDocumentBytes) {
        raiseError(ErrorNumber::CompoundSetupFailed,
                   QStringLiteral("Compound object too large: its document is larger than %1 MiB.")
                       .arg(Item::MostCompoundDocumentBytes / (1024 * 1024)));
    }
    // As long as the file is, never the cap: a read of the cap would reserve
    // it for every document, however small.
    return TextDecoding::decode(file.read(qMin(file.size(), Item::MostCompoundDocumentBytes)));
}

} // namespace

bool Item::loadCompoundObject()
{
    try {
        if (!itemParent) { // a favourite draws on the loading's budget of pages, or one of its own
            m_pageBudget = PageBudget::forFavourite();
            m_nestingShown = false;
        }
        // A page made as the last one the budget allows brings no pages of
        // its own: its document is not even fetched. A favourite's own
        // document is fetched all the same: it is the favourite's object,
        // and the loading fetches it ahead.
        if (itemParent && pageLimitReached())
            return false;
        if (nestedTooDeeply(*this)) {
            showErrorOnce(familyTop().m_nestingShown, QStringLiteral("Compound objects nested too deeply."));
            return false;
        }
        const QString xml = readCompoundDocument(getObject());
        const CompoundKind *kind = CompoundKinds::detect(xml);
        if (!kind)
            raiseError(ErrorNumber::UnsupportedCompound, QStringLiteral("Error: Unsupported Document Type."));
        const bool result = loadLeaves(xml, *kind);
        Item *first = leaves.front().get(); // loadLeaves leaves two slots at least
        if (!first) {
            // A favourite that comes after the budget was spent makes no
            // pages; that was said when it ran out.
            if (pageBudget().spent())
                return false;
            raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Compound object without pages."));
        }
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
    while (entries.atEntry() && !pageLimitReached()) {
        leaves.resize(std::size_t(count) + 2);
        const std::optional<QString> entry = entries.current();
        if (!entry) {
            // Pages already made stay, but the count is not updated.
            if (kind.failsLoudly)
                raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Page entry without its end tag."));
            return false;
        }
        pageBudget().takePage();
        leaves[std::size_t(count)] = std::make_unique<Item>(m_session);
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

        const QString address = ServerRequests::addressOf(meta->HomeInURL, pageAddress(entry, kind));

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

Item &Item::familyTop()
{
    Item *top = this;
    while (top->itemParent)
        top = top->itemParent;
    return *top;
}

PageBudget &Item::pageBudget()
{
    Item &top = familyTop();
    if (!top.m_pageBudget) // pages read straight from a document, without loadCompoundObject
        top.m_pageBudget = PageBudget::forFavourite();
    return *top.m_pageBudget;
}

bool Item::pageLimitReached()
{
    PageBudget &budget = pageBudget();
    if (!budget.spent())
        return false;
    if (budget.firstToReport())
        showError(QStringLiteral("Compound object too large: only its first %1 pages were read.").arg(PageBudget::MostPages));
    return true;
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
