#pragma once

#include <QString>

#include <optional>

struct CompoundKind;

// The page entries of a compound object's XML, one at a time in document
// order: an entry opens with its kind's entryStart tag and runs up to the
// next entryEnd tag, and the next entry is looked for after that end tag.
// Reads text only; the document and the kind must outlive the reader.
class PageEntries
{
public:
    PageEntries(const QString &xml, const CompoundKind &kind);

    // An entry opens at the current place.
    bool atEntry() const { return m_start >= 0; }
    // The current entry up to its end tag; nothing when the end tag is missing.
    std::optional<QString> current() const;
    // On to the entry after the current one's end tag.
    void next();

private:
    void findEnd();

    const QString &m_xml;
    const CompoundKind &m_kind;
    qsizetype m_start;
    qsizetype m_end = -1;
};

// The page's address as its entry writes it: from the entry's first
// entryStart tag up to the next addressEnd tag. Raises CompoundSetupFailed
// when that end tag is missing.
QString pageAddress(const QString &entry, const CompoundKind &kind);
