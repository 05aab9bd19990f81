/*
 * Identifies the kind of a compound object from its XML, using a static table of the four kinds
 * with their page-entry tags and failure titles. Post Card and Picture Cube entries without an end
 * tag fail loudly, while Document and Monograph ones fail silently.
 */
#include "item/CompoundKind.h"

namespace {
// The order matters: the first word found in the document decides the kind.
const CompoundKind kKinds[] = {
    {QStringLiteral("Post Card"), QStringLiteral("<postcardfaceurl>"), QStringLiteral("</postcardfaceurl>"),
     QStringLiteral("</postcardfacemetadata>"), QStringLiteral("Error Leaf Info"), true},
    {QStringLiteral("Picture Cube"), QStringLiteral("<cubefaceurl>"), QStringLiteral("</cubefaceurl>"),
     QStringLiteral("</cubefacemetadata>"), QStringLiteral("Error PictureCube Info"), true},
    {QStringLiteral("Document"), QStringLiteral("<pagelink>"), QStringLiteral("</pagelink>"),
     QStringLiteral("</pagemetadata>"), QStringLiteral("Error Leaf Info"), false},
    {QStringLiteral("Monograph"), QStringLiteral("<leafurl>"), QStringLiteral("</leafurl>"),
     QStringLiteral("</leafdesc>"), QStringLiteral("Error Leaf Info"), false},
};
} // namespace

namespace CompoundKinds {

const CompoundKind *detect(const QString &xml)
{
    for (const CompoundKind &kind : kKinds) {
        // This is a case-sensitive substring search over the whole document, so a Document whose
        // text also mentions "Picture Cube" is taken as a Picture Cube.
        if (xml.contains(kind.word))
            return &kind;
    }
    return nullptr;
}

} // namespace CompoundKinds
