// The field configuration, loaded into a Metadata as a collection loads it,
// then read through the accessors the items and the chooser use.

#include "FuzzSupport.h"

#include "collection/Metadata.h"
#include "collection/MetadataInternals.h"
#include "platform/NumberedError.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::installSilentPrompt(); // a malformed configuration shows a message
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = FuzzSupport::answerText(data, size);
    Metadata meta;
    const bool complete = MetadataInternals::parseConfigFile(meta, text);
    FUZZ_CHECK(meta.countFields >= 0);
    try {
        const qint16 highest = meta.returnNumberOfFields();
        // A complete load keeps one spare slot; a failed one at least that.
        FUZZ_CHECK(complete ? highest == meta.countFields : highest >= meta.countFields);
        qint32 displayed = 0;
        for (qint32 i = 0; i < meta.countFields; ++i) {
            meta.returnFieldName(i);
            meta.returnFieldNickName(i);
            if (meta.returnDisplay(i))
                ++displayed;
        }
        FUZZ_CHECK(meta.numDisplay() == displayed);
    } catch (const NumberedError &) {
        // No list at all: a text too long to be read leaves none.
        FUZZ_CHECK(!complete && meta.countFields == 0);
    }
    return 0;
}
