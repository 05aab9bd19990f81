/*
 * Builds each HttpRequest the plug-in makes of a collection server with designated initializers.
 * Any field left unnamed keeps HttpRequest's default, so catalogue and configuration set no
 * time-out of their own. Configuration, description and download name the server the request is
 * held to; favorites and catalogue do not.
 */
#include "collection/ServerRequests.h"

#include "platform/ServerAddress.h"

QString ServerRequests::addressOf(const QString &serverUrl, const QString &path)
{
    return ServerAddress::join(serverUrl, path);
}

HttpRequest ServerRequests::favorites(const QString &serverUrl)
{
    return {.address = serverUrl + QStringLiteral("/cgi-bin/getfavorites.exe"),
            .kind = AnswerKind::Text,
            .timeoutUnits = FavoritesTimeout};
}

HttpRequest ServerRequests::catalogue(const QString &serverUrl)
{
    // Appends the path to serverUrl by plain concatenation rather than through addressOf.
    return {.address = serverUrl + QStringLiteral("/") + QStringLiteral("catalog.txt"), .kind = AnswerKind::Text};
}

HttpRequest ServerRequests::configuration(const QString &homeUrl, const QString &alias)
{
    return {.address = addressOf(homeUrl, alias + QStringLiteral("/index/etc/config.txt")),
            .kind = AnswerKind::Text,
            .server = homeUrl};
}

HttpRequest ServerRequests::description(const QString &homeUrl, const QString &alias, const QString &pointer)
{
    const QString address = addressOf(homeUrl, QStringLiteral("/cgi-bin/desc.exe?QELPROOT=") + alias
                                                    + QStringLiteral("&QELPSHOWHIDE=yes&QELPPTR=") + pointer);
    // Sets DescriptionTimeout for this request and AfterDescription as the time-out left in force
    // for the requests after it.
    return {.address = address,
            .kind = AnswerKind::Text,
            .timeoutUnits = DescriptionTimeout,
            .timeoutAfterwards = AfterDescription,
            .server = homeUrl};
}

HttpRequest ServerRequests::download(const QString &address, const QString &serverUrl)
{
    // Uses the address exactly as given; serverUrl only holds the request to that server.
    return {.address = address, .kind = AnswerKind::Bytes, .timeoutUnits = DownloadTimeout, .server = serverUrl};
}
