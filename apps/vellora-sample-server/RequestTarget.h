#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The target of one HTTP request, split the way the server routes it.
struct RequestTarget
{
    QString raw;          // as received on the request line
    QString path;         // percent-encoded, repeated slashes collapsed
    QString query;        // raw query text, without the "?"
    bool hasQuery = false;

    // Path, and "?" + query when the request had one: the key that faults are chosen by.
    QString key() const;
};

namespace RequestTargets {

// Splits a request-line target; an absolute form ("http://host/p") loses its scheme and host.
RequestTarget parse(const QString &raw);

// "//a///b" -> "/a/b": a server URL typed with a trailing "/" must still reach the same page.
QString collapseSlashes(const QString &path);

// Percent-decodes a path (UTF-8).
QString decodePath(const QString &encodedPath);

// The path "/a/b" when a decoded path names something inside the data root, else
// nothing: "." and ".." segments, back slashes and NUL characters are refused, not
// resolved; empty segments are dropped.
std::optional<QString> safeDataPath(const QString &decodedPath);

// The decoded value of the first "name=value" pair of a query, or a null string.
// Tolerant: the client sends the query unescaped, so only "&" separates pairs.
QString queryValue(const QString &query, const QString &name);

// Record pointers name a description file: letters, digits, "-", "_" and "." only.
bool isValidPointer(const QString &pointer);

} // namespace RequestTargets
