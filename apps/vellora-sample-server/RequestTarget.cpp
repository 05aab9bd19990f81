/*
 * Splits a raw request-line target into the path and query the server routes by, and holds the
 * helpers that check or decode those pieces. parse() drops any fragment and any scheme and
 * authority, cuts the query off at the first "?", and collapses repeated slashes in what is left.
 * The path stays percent-encoded; decodePath() and safeDataPath() are used afterwards to turn it
 * into a path inside the data root.
 */
#include "RequestTarget.h"

#include <QStringList>
#include <QUrl>

QString RequestTarget::key() const
{
    // hasQuery keeps "/a?" (empty query) and "/a" apart: their keys are "/a?" and "/a".
    return hasQuery ? path + QLatin1Char('?') + query : path;
}

namespace RequestTargets {

RequestTarget parse(const QString &raw)
{
    RequestTarget target;
    target.raw = raw;
    QString rest = raw;
    const qsizetype fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        rest.truncate(fragment);
    if (!rest.startsWith(QLatin1Char('/'))) {
        // Absolute form: drop "scheme://authority".
        const qsizetype scheme = rest.indexOf(QLatin1String("://"));
        if (scheme >= 0) {
            const qsizetype pathStart = rest.indexOf(QLatin1Char('/'), scheme + 3);
            rest = pathStart >= 0 ? rest.mid(pathStart) : QStringLiteral("/");
        }
    }
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        target.hasQuery = true;
        target.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    target.path = collapseSlashes(rest);
    return target;
}

QString collapseSlashes(const QString &path)
{
    QString result;
    result.reserve(path.size());
    for (const QChar c : path) {
        // Only the first slash of each run is kept, so a trailing slash survives: "/a//" gives
        // "/a/".
        if (c == QLatin1Char('/') && result.endsWith(QLatin1Char('/')))
            continue;
        result.append(c);
    }
    return result;
}

QString decodePath(const QString &encodedPath)
{
    return QUrl::fromPercentEncoding(encodedPath.toUtf8());
}

std::optional<QString> safeDataPath(const QString &decoded)
{
    // Paths not starting with "/" are refused outright.
    if (!decoded.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QStringList kept;
    const QStringList segments = decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char('\\')) || segment.contains(QChar(0)))
            return std::nullopt;
        kept.append(segment);
    }
    // A path made only of slashes, such as "/" or "//", names no file and is refused.
    if (kept.isEmpty())
        return std::nullopt;
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QString queryValue(const QString &query, const QString &name)
{
    const QStringList pairs = query.split(QLatin1Char('&'));
    for (const QString &pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = equals >= 0 ? pair.left(equals) : pair;
        // Keys are compared as sent, without decoding; only the value is percent-decoded, and "+"
        // stays "+".
        if (key != name)
            continue;
        // A bare "name" with no "=" matches and gives an empty value; a name absent from the query
        // gives a null string.
        const QString value = equals >= 0 ? pair.mid(equals + 1) : QString();
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return {};
}

bool isValidPointer(const QString &pointer)
{
    if (pointer.isEmpty())
        return false;
    for (const QChar c : pointer) {
        // The ranges are ASCII only, so accented letters and any other character are refused, as
        // is the empty pointer.
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace RequestTargets
