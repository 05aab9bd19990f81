#include "item/ItemErrors.h"

#include "platform/NumberedError.h"

namespace {
// The number and text the automation runtime gives a missing object reference.
constexpr qint32 kObjectNotSet = 91;
} // namespace

void raiseObjectNotSet()
{
    raiseError(kObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
}
