#pragma once

#include <QString>

namespace SampleDataRoot {

// The bundled data set: the folder named by the environment variable
// VELLORA_SAMPLE_DATA, else share/vellora/sample beside an installed program,
// else data/sample of the source tree the server was built from.
QString defaultRoot();

} // namespace SampleDataRoot
