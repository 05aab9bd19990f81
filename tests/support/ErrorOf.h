#pragma once

#include "platform/NumberedError.h"
#include "platform/http/RequestCancelled.h"

#include <QString>

// What errorOf returns for a fetch that Cancel abandoned (RequestCancelled,
// which has no number of its own).
constexpr qint32 CancelledRequest = -1;

// Runs `fetch` and returns the number of the NumberedError it raised (0:
// none; CancelledRequest: cancelled); `description`, when given, receives
// the error's description.
template<typename Fetch>
qint32 errorOf(Fetch fetch, QString *description = nullptr)
{
    try {
        fetch();
    } catch (const NumberedError &error) {
        if (description)
            *description = error.description();
        return error.number();
    } catch (const RequestCancelled &cancelled) {
        if (description)
            *description = cancelled.description();
        return CancelledRequest;
    }
    return 0;
}
