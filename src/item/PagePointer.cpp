/*
 * Takes the record pointer that follows the first QELPPTR= marker in a page entry, up to the first
 * character that is not a letter, digit, hyphen, underscore or dot.
 */
#include "item/PagePointer.h"

namespace {

bool isPointerCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-'
           || u == u'_' || u == u'.';
}

} // namespace

QString pagePointer(const QString &entry)
{
    static const QString marker = QStringLiteral("QELPPTR=");
    const qsizetype found = entry.indexOf(marker);
    // Without the marker, the pointer is empty.
    if (found < 0)
        return {};
    const qsizetype start = found + marker.size();
    qsizetype end = start;
    while (end < entry.size() && isPointerCharacter(entry.at(end)))
        ++end;
    return entry.mid(start, end - start);
}
