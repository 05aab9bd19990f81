/*
 * Picks an HTTP proxy from the environment at each query. The URL's scheme chooses the variable,
 * no_proxy is matched against the target host, and the variable's value is parsed as a URL. Any
 * miss in those steps gives a direct connection. Nothing is cached, so every query reads the
 * environment afresh.
 */
#include "platform/EnvironmentProxy.h"

#include <QRegularExpression>
#include <QUrl>

#include <initializer_list>

namespace {

constexpr int defaultProxyPort = 1080;

// The first of the named variables that is set and not empty.
QString environmentValue(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString proxyAddressFor(const QString &scheme)
{
    if (scheme == u"http")
        return environmentValue({"http_proxy"});
    if (scheme == u"https")
        return environmentValue({"https_proxy", "HTTPS_PROXY"});
    return {};
}

// An entry of no_proxy ("host", ".host", "host:port", "[v6 address]:port")
// as a bare host name in lower case.
QString entryHost(QString entry)
{
    entry = entry.toLower();
    if (entry.startsWith(u'[')) {
        const qsizetype close = entry.indexOf(u']');
        // An unclosed bracket gives an empty host, which bypasses never matches.
        return close > 0 ? entry.mid(1, close - 1) : QString();
    }
    if (entry.count(u':') == 1) // a v6 address has more
        entry.truncate(entry.indexOf(u':'));
    // Leading dots are dropped, so ".example.com" matches example.com itself as well as the hosts
    // below it.
    while (entry.startsWith(u'.'))
        entry.remove(0, 1);
    return entry;
}

bool bypasses(const QString &host, const QString &noProxy)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QString name = host.toLower();
    const QStringList entries = noProxy.split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (entry == u"*")
            return true;
        const QString domain = entryHost(entry);
        // The match is on a dot boundary: the entry "example.com" matches "a.example.com" but not
        // "badexample.com".
        if (!domain.isEmpty() && (name == domain || name.endsWith(QLatin1Char('.') + domain)))
            return true;
    }
    return false;
}

} // namespace

QList<QNetworkProxy> EnvironmentProxy::queryProxy(const QNetworkProxyQuery &query)
{
    const QNetworkProxy direct(QNetworkProxy::NoProxy);
    const QUrl target = query.url();
    const QString address = proxyAddressFor(target.scheme().toLower());
    if (address.isEmpty() || bypasses(target.host(), environmentValue({"no_proxy", "NO_PROXY"})))
        return {direct};

    const QUrl proxy(address.contains(QStringLiteral("://")) ? address : QStringLiteral("http://") + address);
    if (!proxy.isValid() || proxy.scheme().toLower() != u"http" || proxy.host().isEmpty())
        return {direct};
    return {QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), quint16(proxy.port(defaultProxyPort)),
                          proxy.userName(QUrl::FullyDecoded), proxy.password(QUrl::FullyDecoded))};
}
