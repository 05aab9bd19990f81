#pragma once

#include "platform/NumberedError.h"

// How the plug-in raises its numbered errors (internal to the library).

[[noreturn]] void raiseError(qint32 number, const QString &description = {});
[[noreturn]] void raiseSubscriptOutOfRange();
[[noreturn]] void raiseOverflow();
// Something was asked of an object reference that holds no object (an item
// without its configuration, a page without its parent, a number that names
// no item).
[[noreturn]] void raiseObjectNotSet();

// Converts a count or position to the 16-bit signed width the formats are
// limited to; anything beyond 32,767 raises Overflow.
qint16 toInt16(qint64 value);
