/*
 * Builds whole answers (plain, error page, redirect) and writes their status line and headers on
 * request. The HttpAnswers helpers supply reason phrases and Content-Types by extension, which
 * errorPage, redirect and head draw on.
 */
#include "HttpAnswer.h"

#include <QFileInfo>
#include <QUrl>

HttpAnswer HttpAnswer::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpAnswer answer;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

HttpAnswer HttpAnswer::errorPage(int status)
{
    // 404 gives "404 Not Found". A status with no phrase below, such as 418, gives "418 Status".
    const QByteArray title = QByteArray::number(status) + ' ' + HttpAnswers::reasonPhrase(status);
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = HttpAnswers::htmlType;
    answer.body = "<!DOCTYPE html>\r\n<html><head><title>" + title + "</title></head>\r\n"
                  "<body><h1>" + title + "</h1></body></html>\r\n";
    return answer;
}

HttpAnswer HttpAnswer::redirect(const QString &location)
{
    HttpAnswer answer;
    answer.status = 302;
    answer.contentType = HttpAnswers::htmlType;
    // QUrl percent-encodes the location, so the header and the link carry the same encoded bytes.
    const QByteArray encoded = QUrl(location).toEncoded();
    answer.extraHeaders.append({QByteArrayLiteral("Location"), encoded});
    answer.body = "<!DOCTYPE html>\r\n<html><head><title>302 Found</title></head>\r\n"
                  "<body><a href=\"" + encoded + "\">Moved</a></body></html>\r\n";
    return answer;
}

QByteArray HttpAnswer::head(std::optional<qint64> contentLength, bool keepAlive) const
{
    // A connection is kept alive only when the body's end is known from a length; the keepAlive
    // flag alone is not enough.
    const bool persistent = keepAlive && contentLength.has_value();
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' '
                      + HttpAnswers::reasonPhrase(status) + "\r\n";
    text += "Server: vellora-sample-server\r\n";
    if (!contentType.isEmpty())
        text += "Content-Type: " + contentType + "\r\n";
    if (contentLength)
        text += "Content-Length: " + QByteArray::number(*contentLength) + "\r\n";
    // Extra headers follow Content-Length and precede Connection, in insertion order and without
    // any check for duplicates.
    for (const auto &[name, value] : extraHeaders)
        text += name + ": " + value + "\r\n";
    text += persistent ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    text += "\r\n";
    return text;
}

namespace HttpAnswers {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Any status not listed here falls back to this generic phrase.
    default: return "Status";
    }
}

QByteArray contentTypeFor(const QString &path)
{
    // Only the text after the last dot counts, lowercased: "A.JPG" gives image/jpeg and "x.tar.gz"
    // gives "gz", hence application/octet-stream.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt"))
        return textType;
    if (suffix == QLatin1String("xml"))
        return xmlType;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return htmlType;
    return "application/octet-stream";
}

} // namespace HttpAnswers
