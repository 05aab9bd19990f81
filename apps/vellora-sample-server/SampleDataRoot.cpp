#include "SampleDataRoot.h"

#include <QtGlobal>

namespace SampleDataRoot {

QString defaultRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_SAMPLE_DATA");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(VELLORA_SOURCE_SAMPLE_DATA);
}

} // namespace SampleDataRoot
