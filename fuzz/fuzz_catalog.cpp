// The collection catalogue: the marker, the comment lines and the entries,
// looked up for two aliases: the sample's first collection, and the empty
// alias, which an entry beginning with its tab matches.

#include "FuzzSupport.h"

#include "collection/ContentCollection.h"
#include "platform/NumberedError.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::installSilentPrompt(); // an invalid catalogue shows a message
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = FuzzSupport::answerText(data, size);
    for (const QString &alias : {QStringLiteral("/maps"), QString()}) {
        ContentCollection collection;
        collection.szRootdir = alias;
        try {
            const QString name = collection.parseCatalog(text);
            FUZZ_CHECK(!name.contains(u'\t'));
        } catch (const NumberedError &) {
            // An unusable catalogue or one too long; the lookup shows these.
        }
    }
    return 0;
}
