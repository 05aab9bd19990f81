#pragma once

#include "BenchProcesses.h"

// The floor an HTTP client can reach: curl asking `baseUrl` for `targets`, in
// their order, bodies discarded. `workFolder` takes curl's list of addresses.

// One after the other over one kept-alive connection.
std::optional<Usage> measureSequentialCurl(const QString &curl, const QString &baseUrl, const QStringList &targets,
                                           const QString &workFolder);

// `connections` at a time (curl's parallel mode): curl opens that many
// connections at once and keeps each for the next request.
std::optional<Usage> measureParallelCurl(const QString &curl, const QString &baseUrl, const QStringList &targets,
                                         int connections, const QString &workFolder);

// The last line curl wrote of its errors in `workFolder`: why a floor failed.
QString curlError(const QString &workFolder);
