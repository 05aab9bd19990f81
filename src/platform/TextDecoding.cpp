#include "platform/TextDecoding.h"

#include <QList>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five codes it
// leaves undefined are mapped to the C1 control of the same value, as
// Windows itself does.
constexpr char16_t kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

// A decoder for a named charset (UTF-16, UTF-32) hands on surrogates that
// have no partner; such text is no valid Unicode, and strict readers of what
// the host writes (JSON, XML) refuse it. Each one becomes U+FFFD, as the UTF-8
// decoder does with bytes that are no character.
void replaceLoneSurrogates(QString &text)
{
    const qsizetype size = text.size();
    QChar *chars = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate())
            ++i; // a pair: one character
        else if (chars[i].isSurrogate())
            chars[i] = QChar::ReplacementCharacter;
    }
}

} // namespace

namespace TextDecoding {

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = (code >= 0x80 && code <= 0x9F) ? QChar(kHighHalf[code - 0x80]) : QChar(char16_t(code));
    }
    return text;
}

int windows1252Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHighHalf[i] == u)
            return 0x80 + i;
    }
    return '?';
}

QString decode(const QByteArray &bytes, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        const QByteArray lower = charset.toLower();
        if (lower == "windows-1252" || lower == "cp1252" || lower == "iso-8859-1" || lower == "latin1"
            || lower == "us-ascii")
            return fromWindows1252(bytes); // browsers read Latin-1 labels as Windows-1252 too
        QStringDecoder named(charset.constData());
        if (named.isValid()) {
            QString text = named.decode(bytes);
            replaceLoneSurrogates(text);
            return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text = QString(); // gone before the second reading is made: each is twice the bytes
    return fromWindows1252(bytes);
}

} // namespace TextDecoding
