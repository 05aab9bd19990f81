// The compound-object document: its kind, its page entries, and each page's
// address and record pointer, read as the compound item reads them (without
// the pages that each entry then makes and fetches).

#include "FuzzSupport.h"

#include "item/CompoundKind.h"
#include "item/PageEntries.h"
#include "item/PagePointer.h"
#include "platform/NumberedError.h"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString xml = FuzzSupport::answerText(data, size);
    const CompoundKind *kind = CompoundKinds::detect(xml);
    if (!kind)
        return 0;
    qsizetype pages = 0;
    for (PageEntries entries(xml, *kind); entries.atEntry(); entries.next()) {
        const std::optional<QString> entry = entries.current();
        if (!entry)
            break; // the reading stops at an entry without its end tag
        FUZZ_CHECK(entry->startsWith(kind->entryStart));
        ++pages;
        FUZZ_CHECK(pages <= xml.size() / kind->entryStart.size());
        try {
            const QString address = pageAddress(*entry, *kind);
            FUZZ_CHECK(address.size() < entry->size());
        } catch (const NumberedError &) {
            // The page shows this failure and stays as far as it got.
        }
        const QString pointer = pagePointer(*entry);
        FUZZ_CHECK(pointer.size() < entry->size());
    }
    return 0;
}
