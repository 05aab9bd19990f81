#pragma once

#include <QString>

// The value of one configured field for one item's record.
struct MetadataValue
{
    QString szName;  // the field's name at download time
    QString szValue; // empty when the description does not hold the field
};
