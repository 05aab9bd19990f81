#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// One answer of the server before it is written: status, headers and the whole body.
struct HttpAnswer
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    static HttpAnswer ok(const QByteArray &body, const QByteArray &contentType);
    // A small HTML page naming the status, e.g. "404 Not Found".
    static HttpAnswer errorPage(int status);
    static HttpAnswer notFound() { return errorPage(404); }
    static HttpAnswer redirect(const QString &location);

    // Status line and headers, ended by the empty line. Without a content length the
    // body runs until the connection closes, so the connection is not kept alive.
    QByteArray head(std::optional<qint64> contentLength, bool keepAlive) const;
};

namespace HttpAnswers {

QByteArray reasonPhrase(int status);

// The Content-Type of a data file, chosen by its extension.
QByteArray contentTypeFor(const QString &path);

inline constexpr char htmlType[] = "text/html; charset=utf-8";
inline constexpr char xmlType[] = "text/xml; charset=utf-8";
inline constexpr char textType[] = "text/plain; charset=utf-8";

} // namespace HttpAnswers
