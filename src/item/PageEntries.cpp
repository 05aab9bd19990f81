/*
 * Walks a compound document's page entries by plain text search for the kind's start and end tags,
 * and cuts a page's address out of one entry.
 */
#include "item/PageEntries.h"

#include "item/CompoundKind.h"
#include "platform/ErrorRaising.h"

PageEntries::PageEntries(const QString &xml, const CompoundKind &kind)
    : m_xml(xml)
    , m_kind(kind)
    , m_start(xml.indexOf(kind.entryStart))
{
    findEnd();
}

std::optional<QString> PageEntries::current() const
{
    if (m_start < 0 || m_end < 0)
        return std::nullopt;
    return m_xml.mid(m_start, m_end - m_start);
}

void PageEntries::next()
{
    // An entry without its end tag is the last one.
    m_start = m_end < 0 ? -1 : m_xml.indexOf(m_kind.entryStart, m_end);
    findEnd();
}

void PageEntries::findEnd()
{
    // With no entry open, the end stays -1, so current() gives nothing and the walk stops.
    m_end = m_start < 0 ? -1 : m_xml.indexOf(m_kind.entryEnd, m_start);
}

QString pageAddress(const QString &entry, const CompoundKind &kind)
{
    const qsizetype addressStart = entry.indexOf(kind.entryStart);
    const qsizetype addressEnd = addressStart < 0 ? -1 : entry.indexOf(kind.addressEnd, addressStart);
    if (addressEnd < 0)
        raiseError(ErrorNumber::CompoundSetupFailed, QStringLiteral("Page address without its end tag."));
    // The address starts just after the start tag: a 5-character tag at 0 and an end tag at 20
    // give characters 5 to 19.
    const qsizetype from = addressStart + kind.entryStart.size();
    return entry.mid(from, addressEnd - from);
}
