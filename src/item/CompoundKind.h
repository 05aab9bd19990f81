#pragma once

#include <QString>

// A kind of compound object: the word that identifies it in the XML and the
// tags that delimit its page entries.
struct CompoundKind
{
    QString word;         // searched in the whole document, in kind order
    QString entryStart;   // the page's address element opens the entry
    QString addressEnd;   // closes the page address
    QString entryEnd;     // the entry ends before this tag
    QString failureTitle; // title of a page failure message
    bool failsLoudly;     // an entry without its end tag shows a message (else: false, silently)
};

namespace CompoundKinds {
// The first kind whose word occurs in the document, or nullptr. Kinds are
// tried in the order Post Card, Picture Cube, Document, Monograph.
const CompoundKind *detect(const QString &xml);
} // namespace CompoundKinds
