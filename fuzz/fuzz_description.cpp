// The description answer, read against a field configuration. An input
// holding a NUL byte is two answers: the configuration before the first NUL,
// the description after it. Without one the description is read against the
// fields of the four sample collections (with one hidden line).

#include "FuzzSupport.h"

#include "collection/Metadata.h"
#include "collection/MetadataInternals.h"
#include "item/DescriptionFormat.h"

#include <cstring>

namespace {

// Fuzzes the description reader. Each input is decoded as an HTTP answer, and it is read either
// against a configuration taken from the input or against a fixed sample loaded once by
// sampleFields. LLVMFuzzerInitialize forces that load before the first run. The checks then bound
// what the reader returns against the field count and the response's length.
const Metadata &sampleFields()
{
    // Built once in a function-local static; a failed FUZZ_CHECK here aborts before any input is
    // read.
    static const Metadata meta = [] {
        Metadata loaded;
        const bool read = MetadataInternals::parseConfigFile(
            loaded, QStringLiteral("Title:title:TEXT:200:1:1:SEARCH:SHOW:1\n"
                                   "Artist:artist:TEXT:100:2:2:SEARCH:SHOW:0\n"
                                   "Species:specie:TEXT:100:3:3:SEARCH:SHOW:0\n"
                                   "Date:date:DATE:20:4:4:SEARCH:SHOW:0\n"
                                   "Plate:plate:TEXT:20:5:5:NOSEARCH:SHOW:0:Plate number\n"
                                   "Source:source:TEXT:200:6:6:SEARCH:HIDE:0\n"
                                   "Rights:rights:TEXT:200:7:7:NOSEARCH:SHOW:0\n"
                                   "Cartographer:carto:TEXT:100:2:2:SEARCH:SHOW:0\n"
                                   "Place:place:TEXT:100:4:4:SEARCH:SHOW:0\n"
                                   "Scale:scale:TEXT:40:5:5:NOSEARCH:SHOW:0:Map scale\n"
                                   "Publisher:publis:TEXT:100:4:4:SEARCH:SHOW:0:Printed by\n"
                                   "Message:messag:TEXT:1000:5:5:NOSEARCH:SHOW:0\n"
                                   "Author:author:TEXT:100:2:2:SEARCH:SHOW:0\n"
                                   "Language:langua:TEXT:40:5:5:NOSEARCH:SHOW:0\n"
                                   "Pages:pages:TEXT:20:6:6:NOSEARCH:SHOW:0:Extent\n"));
        FUZZ_CHECK(read);
        return loaded;
    }();
    return meta;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::installSilentPrompt(); // a malformed configuration shows a message
    sampleFields();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *nul = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    Metadata ownFields;
    // Points at the shared sample unless a NUL gives this run its own fields, which live only as
    // long as the run.
    const Metadata *meta = &sampleFields();
    QString response;
    if (nul) {
        // The parse result is ignored, so a failed or partial configuration still serves, with
        // whatever count it left.
        MetadataInternals::parseConfigFile(ownFields, FuzzSupport::answerText(data, std::size_t(nul - data)));
        meta = &ownFields;
        // Counts the bytes after the NUL: size 10 with the NUL at offset 3 gives 6 bytes, starting
        // at offset 4.
        response = FuzzSupport::answerText(nul + 1, size - std::size_t(nul - data) - 1);
    } else {
        response = FuzzSupport::answerText(data, size);
    }

    const std::vector<MetadataValue> values = DescriptionFormat::read(response, meta);
    // At least one value, and at most one per counted field plus one.
    FUZZ_CHECK(!values.empty() && std::size_t(meta->countFields) + 1 >= values.size());
    // The last value must have an empty name and an empty value.
    FUZZ_CHECK(values.back().szName.isEmpty() && values.back().szValue.isEmpty());
    for (const MetadataValue &value : values)
        FUZZ_CHECK(value.szValue.isEmpty() || value.szValue.size() < response.size());
    return 0;
}
