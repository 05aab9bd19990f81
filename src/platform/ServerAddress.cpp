#include "platform/ServerAddress.h"

#include "platform/ErrorRaising.h"

#include <QUrl>

namespace {

// The default port of the scheme counts as given: "http://server" and
// "http://server:80" are one server.
int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// The address as a message shows it: without the server URL's credentials.
// One that is no valid URL at all is shown as it was joined.
QString shown(const QString &address, const QUrl &target, const QString &serverUrl, const QUrl &server)
{
    if (target.isValid())
        return target.toString(QUrl::RemoveUserInfo);
    if (address.startsWith(serverUrl))
        return server.toString(QUrl::RemoveUserInfo) + address.mid(serverUrl.size());
    return address;
}

QString authorityOf(const QUrl &url)
{
    const int port = url.port();
    return port > 0 ? url.host() + u':' + QString::number(port) : url.host();
}

} // namespace

namespace ServerAddress {

QString join(const QString &serverUrl, const QString &path)
{
    return serverUrl + path;
}

const QString &onServer(const QString &address, const QString &serverUrl)
{
    const QUrl server(serverUrl, QUrl::TolerantMode);
    if (server.host().isEmpty())
        return address;
    const QUrl target(address, QUrl::TolerantMode);
    if (target.scheme().compare(server.scheme(), Qt::CaseInsensitive) != 0 || target.host() != server.host()
        || portOf(target) != portOf(server)) {
        raiseError(ErrorNumber::InetInvalidUrl,
                   QStringLiteral("The address %1 does not lead to the server %2")
                       .arg(shown(address, target, serverUrl, server), authorityOf(server)));
    }
    return address;
}

} // namespace ServerAddress
