#include "collection/ConfigFileFormat.h"

#include "platform/GeneralFunctions.h"
#include "platform/NumberedError.h"

#include <array>

namespace {

constexpr std::size_t kInitialSlots = 11; // indexes 0 to 10
constexpr std::size_t kGrowth = 10;

using Columns = std::array<QString, 10>;

enum class Cut { Line, MissingEighthColon, MissingColon };

// The columns of one line, starting at `pos`, which is moved past the line
// feed that ends the line (or past the end of the text). Columns 1 to 8 end
// at the next ":" wherever it stands, so a line with too few colons runs on
// into the following ones.
Cut cutColumns(const QString &text, qsizetype &pos, Columns &columns)
{
    for (std::size_t c = 0; c < 8; ++c) {
        const qsizetype colon = text.indexOf(u':', pos);
        if (colon < 0)
            return c < 7 ? Cut::MissingColon : Cut::MissingEighthColon;
        columns[c] = text.mid(pos, colon - pos);
        pos = colon + 1;
    }

    qsizetype lineEnd = text.indexOf(u'\n', pos);
    if (lineEnd < 0)
        lineEnd = text.size();
    const qsizetype colon = text.indexOf(u':', pos);
    if (colon >= 0 && colon < lineEnd) {
        columns[8] = text.mid(pos, colon - pos);
        // Kept as it is, a carriage return before the line feed included.
        columns[9] = text.mid(colon + 1, lineEnd - colon - 1);
    } else {
        QString last = text.mid(pos, lineEnd - pos);
        // Drops the carriage return of a CR LF ending, and equally any other
        // blank or control character standing last.
        if (!last.isEmpty() && !GeneralFunctions::isPrintable(last.back()))
            last.chop(1);
        columns[8] = last;
    }
    pos = lineEnd + 1;
    return Cut::Line;
}

void store(ConfigField &field, const Columns &columns)
{
    field.szFieldName = columns[0];
    field.szNickName = columns[1];
    field.szColumn3 = columns[2];
    field.szColumn4 = columns[3];
    field.szColumn5 = columns[4];
    field.szColumn6 = columns[5];
    field.szSearchFlag = columns[6];
    field.szHideFlag = columns[7];
    field.szColumn9 = columns[8];
    field.szColumn10 = columns[9];
    field.bDisplayed = columns[6] == u"SEARCH";
}

} // namespace

namespace ConfigFileFormat {

Outcome read(const QString &rawText, std::vector<ConfigField> &fields, qint32 &countFields)
{
    countFields = 0;
    QString text;
    try {
        // Raises Overflow beyond 32,767 characters: positions are 16-bit.
        text = GeneralFunctions::stripComments(rawText);
    } catch (const NumberedError &) {
        return Outcome::Malformed; // before the new list is made: the old one stays
    }
    fields.assign(kInitialSlots, ConfigField{});

    qsizetype pos = 0;
    do {
        Columns columns;
        switch (cutColumns(text, pos, columns)) {
        case Cut::MissingColon:
            return Outcome::Malformed;
        case Cut::MissingEighthColon:
            return Outcome::MissingEighthColon;
        case Cut::Line:
            break;
        }
        if (columns[7] == u"HIDE")
            continue;
        ++countFields;
        if (std::size_t(countFields) == fields.size() - 1)
            fields.resize(fields.size() + kGrowth);
        store(fields[std::size_t(countFields) - 1], columns);
    } while (pos < text.size());

    // One empty spare slot stays after the last field.
    fields.resize(std::size_t(countFields) + 1);
    return Outcome::Complete;
}

} // namespace ConfigFileFormat
