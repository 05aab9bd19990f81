#include "item/DescriptionFormat.h"

#include "collection/Metadata.h"
#include "platform/NumberedError.h"

namespace {

constexpr std::size_t kInitialRecords = 11; // indexes 0 to 10
constexpr std::size_t kGrowth = 10;

// The fields whose records are read: the configuration's count, but never
// more than the configuration has slots for, so that a count written from
// outside (negative, or far beyond the list) cannot make the records run wild.
qint32 fieldsToRead(const Metadata *meta)
{
    if (!meta || meta->countFields <= 0)
        return 0;
    try {
        return qMin<qint32>(meta->countFields, meta->returnNumberOfFields());
    } catch (const NumberedError &) {
        return 0; // no list at all
    }
}

} // namespace

namespace DescriptionFormat {

std::vector<MetadataValue> read(const QString &response, const Metadata *meta)
{
    std::vector<MetadataValue> values(kInitialRecords);
    const qint32 count = fieldsToRead(meta); // read once, before the first field
    for (qint32 i = 0; i < count; ++i) {
        if (i % 10 == 0)
            values.resize(std::size_t(i) + 1 + kGrowth);
        try {
            MetadataValue &value = values[std::size_t(i)];
            value.szName = meta->returnFieldName(i);
            // The first occurrence of the nickname anywhere, even inside
            // another tag's name or a value; the value begins one character
            // after it (skipping the ">" of a proper opening tag) and runs to
            // the next "</" + nickname.
            const QString nick = meta->returnFieldNickName(i);
            const qsizetype found = response.indexOf(nick);
            if (found < 0)
                continue;
            const qsizetype start = found + nick.size() + 1;
            const qsizetype end = response.indexOf(QStringLiteral("</") + nick, start);
            if (end >= start)
                value.szValue = response.mid(start, end - start);
        } catch (const NumberedError &) {
            // A field that cannot be read keeps an empty value.
        }
    }
    values.resize(std::size_t(count) + 1);
    return values;
}

} // namespace DescriptionFormat
