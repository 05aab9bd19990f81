#pragma once

#include <QList>
#include <QString>

#include <optional>

// One round trip of the load benchmark: the server holds every answer
// `delayMs` and serves `favorites` favourites.
struct RoundTrip
{
    int delayMs = 0;
    int favorites = 0;
};

// Reads "0,10,50:300": round trips in milliseconds, each with its number of
// favourites after a colon, else `favorites`. Nothing when a part is not a
// whole number, a delay is negative or a count is below one.
std::optional<QList<RoundTrip>> parseRoundTrips(const QString &text, int favorites);
