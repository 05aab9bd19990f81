#pragma once

#include "item/MetadataValue.h"

#include <QString>

#include <vector>

class Metadata;

// The answer of the description service: for each configured field, the text
// after the first occurrence of its nickname up to the next "</" + nickname.
namespace DescriptionFormat {

// The records of the configuration's fields, read from `response`: one per
// field (never more than the configuration has slots for) and one empty
// spare record after them. Without a configuration there is only the spare
// record. Reads text only.
std::vector<MetadataValue> read(const QString &response, const Metadata *meta);

} // namespace DescriptionFormat
