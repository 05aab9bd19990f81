/*
 * Checks on a request's address before any transfer is made.
 */
#include "platform/http/FetchSpec.h"

#include "platform/NumberedError.h"
#include "platform/ServerAddress.h"

bool HttpRequest::leavesItsServer() const
{
    // onServer() signals an address that leaves its server by throwing NumberedError.
    try {
        ServerAddress::onServer(address, server);
        return false;
    } catch (const NumberedError &) {
        return true;
    }
}

QUrl fetchableUrl(const QString &address)
{
    QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}
