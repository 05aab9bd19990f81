/*
 * Text helpers for the parsers, some bounded by 16-bit positions. getExtension and stripComments
 * raise Overflow past 32,767. isPrintable judges a character by its Windows-1252 code, and
 * stripComments uses it to decide which lines to keep.
 */
#include "platform/GeneralFunctions.h"

#include "platform/ErrorRaising.h"
#include "platform/TextDecoding.h"

namespace GeneralFunctions {

QString getExtension(const QString &s)
{
    // Positions are 16-bit: a dot found beyond 32,767 overflows.
    qint64 lastDot = -1;
    for (qsizetype q = s.indexOf(u'.'); q >= 0; q = s.indexOf(u'.', q + 1)) {
        // Each dot's one-based position goes through toInt16 only to raise Overflow; the result is
        // discarded.
        toInt16(q + 1);
        lastDot = q;
    }
    if (lastDot < 0)
        return {};
    return s.mid(lastDot + 1).toUpper();
}

bool isPrintable(QChar c)
{
    const int code = TextDecoding::windows1252Code(c);
    return code >= 42 && code <= 175;
}

bool isPrintable(const QString &c)
{
    return c.size() == 1 && isPrintable(c.at(0));
}

bool isValidPage(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QString upper = text.toUpper();
    if (upper.contains(QStringLiteral("HTTP 404 - FILE NOT FOUND")))
        return false;
    if (upper.contains(QStringLiteral("404 NOT FOUND")))
        return false;
    return true;
}

QString stripComments(const QString &text)
{
    if (text.size() > 32767)
        raiseOverflow();
    QString kept;
    kept.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        end = end < 0 ? text.size() : end + 1; // the line with its line feed
        const QChar first = text.at(start);
        // Lines starting with a blank or a line feed are dropped too, since codes 32 and 10 fall
        // below 42: "\n\nabc" keeps only "abc".
        if (first != u'#' && first != u'*' && isPrintable(first))
            kept.append(QStringView(text).mid(start, end - start));
        start = end;
    }
    return kept;
}

} // namespace GeneralFunctions
