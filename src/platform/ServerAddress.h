#pragma once

#include <QString>

// Addresses on the collection server: its URL followed by a path that the
// server itself sent (a collection's alias, a favourite's object or
// thumbnail, a compound object's page). The text is joined as the protocol
// joins it, so the addresses of a well-behaved server are what they always
// were. A path can make the joined text name another host, though
// ("@other:8080/index/etc/config.txt" after "http://server"): such an
// address is refused when it is fetched, so neither the request nor the
// credentials in the server URL go anywhere but to the server.
namespace ServerAddress {

// `serverUrl` followed by `path`.
QString join(const QString &serverUrl, const QString &path);

// `address` when it keeps the scheme, host and port of `serverUrl`; else
// raises InetInvalidUrl, the error of a fetch that fails at once. A server
// URL without a host names no server to keep: the address is left to the
// HTTP component's own checks.
const QString &onServer(const QString &address, const QString &serverUrl);

} // namespace ServerAddress
