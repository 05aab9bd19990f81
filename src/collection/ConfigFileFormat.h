#pragma once

#include "collection/Metadata.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// The format of a collection's field configuration file: comment lines
// dropped, then one field per line in nine or ten columns separated by ":".
namespace ConfigFileFormat {

enum class Outcome {
    Complete,           // every line read; the list is cut to countFields + 1 slots
    MissingEighthColon, // a line (with those it ran on into) lacks its eighth ":"
    Malformed,          // a ":" missing among the first seven columns, an empty text, a text too long
};

// Fills `fields` from `text`, counting the recorded fields in `countFields`.
// The list starts with 11 slots and grows by 10 whenever the count reaches
// its highest index; after a failure it keeps the fields read so far and its
// working capacity. A text too long to be read at all leaves the list as the
// previous load made it (with a count of 0).
Outcome read(const QString &text, std::vector<ConfigField> &fields, qint32 &countFields);

} // namespace ConfigFileFormat
