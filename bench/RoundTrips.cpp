/*
 * Parses a comma-separated list of round trips, each a delay in milliseconds with an optional
 * favourites count after a colon. A single part that is malformed makes the whole list fail.
 */
#include "RoundTrips.h"

#include <QStringList>

namespace {

std::optional<int> wholeNumber(const QString &text, int least)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < least)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QList<RoundTrip>> parseRoundTrips(const QString &text, int favorites)
{
    QList<RoundTrip> trips;
    for (const QString &part : text.split(u',')) {
        const QStringList fields = part.split(u':');
        if (fields.size() > 2)
            return std::nullopt;
        const auto delay = wholeNumber(fields[0], 0);
        const auto count = fields.size() == 2 ? wholeNumber(fields[1], 1) : std::optional<int>(favorites);
        // The check against one also covers the default `favorites` passed in, which wholeNumber
        // never saw.
        if (!delay || !count || *count < 1)
            return std::nullopt;
        trips.append({*delay, *count});
    }
    return trips;
}
