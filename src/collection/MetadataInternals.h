#pragma once

#include "collection/Metadata.h"

// The loader of the configuration file, reachable for tests of the format;
// the program calls it only through getConfigFile. Internal to the library.
struct MetadataInternals
{
    static bool parseConfigFile(Metadata &meta, const QString &text) { return meta.parseConfigFile(text); }
};
