#pragma once

#include <QNetworkProxyFactory>

// The proxy that the environment names, read as curl and most Linux tools
// read it: `http_proxy` for http:// addresses, `https_proxy` (or
// `HTTPS_PROXY`) for https://. The upper-case HTTP_PROXY is not read: a CGI
// program gets it from a request's "Proxy:" header. `no_proxy` (or
// `NO_PROXY`) lists the hosts reached directly, separated by commas: an entry
// names a host and every host below it (a leading dot and a port are
// ignored), "*" names every host; letter case does not matter.
//
// The environment is read at each query, so a change applies to the next
// request; Qt's own system proxy configuration is not used.
class EnvironmentProxy : public QNetworkProxyFactory
{
public:
    // An HTTP proxy for an address "[http://][user:password@]host[:port]"
    // (port 1080 when none is given, as curl assumes). No proxy when the
    // variable is unset or empty, when no_proxy names the host, or when the
    // variable names a kind of proxy that is not supported (socks5://,
    // https://).
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query = QNetworkProxyQuery()) override;
};
