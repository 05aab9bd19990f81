#pragma once

#include "platform/NumberedError.h"

#include <QString>

// Runs `fetch` and returns the number of the NumberedError it raised (0:
// none); `description`, when given, receives the error's description.
template<typename Fetch>
qint32 errorOf(Fetch fetch, QString *description = nullptr)
{
    try {
        fetch();
    } catch (const NumberedError &error) {
        if (description)
            *description = error.description();
        return error.number();
    }
    return 0;
}
