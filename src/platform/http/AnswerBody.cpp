#include "platform/http/AnswerBody.h"

#include "platform/http/GrowingBuffer.h"
#include "platform/http/HttpLimits.h"

#include <QIODevice>

AnswerBody::AnswerBody(AnswerKind kind, qint64 textLimit, QIODevice *sink, FileMaker spill)
    : m_sink(kind == AnswerKind::Bytes ? sink : nullptr)
    , m_makeSpill(kind == AnswerKind::Text ? std::move(spill) : FileMaker())
    , m_limit(textLimit)
{
}

AnswerBody::~AnswerBody() = default;

TransferEnding AnswerBody::begin(long status, const QByteArray &contentEncoding, qint64 announced)
{
    m_errorStatus = status >= 400;
    m_contentEncoding = contentEncoding;
    if (!ContentDecoder::isIdentity(contentEncoding)) {
        // Bytes are asked for as they are; an error page counts as empty anyway.
        if (m_sink)
            return m_errorStatus ? TransferEnding::None : TransferEnding::UnaskedEncoding;
        const std::optional<ContentDecoder::Coding> coding = ContentDecoder::codingOf(contentEncoding);
        if (!coding)
            return TransferEnding::UnaskedEncoding;
        m_decoder = std::make_unique<ContentDecoder>(*coding);
        return TransferEnding::None;
    }
    // A text answer that announces more than it may hold is not waited for.
    // (A compressed one announces its compressed length: its decoded size is
    // counted as it grows.)
    if (!m_sink && announced > m_limit)
        return TransferEnding::TooLarge;
    if (!m_sink && !m_makeSpill && announced > 0)
        m_text.reserve(qsizetype(announced)); // one allocation for the whole body
    return TransferEnding::None;
}

TransferEnding AnswerBody::take(QByteArrayView bytes)
{
    if (m_sink) {
        if (m_errorStatus || bytes.isEmpty())
            return TransferEnding::None;
        if (!write(*m_sink, bytes))
            return TransferEnding::WriteFailed;
        m_written += bytes.size();
        return TransferEnding::None;
    }
    if (m_decoder) {
        if (!m_decoder->feed(bytes, m_text, m_limit - m_spilled))
            return m_decoder->overLimit() ? TransferEnding::TooLarge : TransferEnding::Undecodable;
        return keepText();
    }
    if (m_spilled + m_text.size() + bytes.size() > m_limit)
        return TransferEnding::TooLarge;
    appendGrowing(m_text, bytes, m_limit - m_spilled);
    return keepText();
}

TransferEnding AnswerBody::finish()
{
    if (m_decoder && !m_decoder->finish())
        return TransferEnding::Undecodable;
    return TransferEnding::None;
}

TransferEnding AnswerBody::keepText()
{
    if (!m_makeSpill || m_text.size() < HttpLimits::HeldAheadText)
        return TransferEnding::None;
    if (!m_spill)
        m_spill = m_makeSpill();
    if (!m_spill) {
        m_writeError = QStringLiteral("no file could be made to hold it");
        return TransferEnding::WriteFailed;
    }
    if (!write(*m_spill, m_text))
        return TransferEnding::WriteFailed;
    m_spilled += m_text.size();
    m_text.clear();
    return TransferEnding::None;
}

bool AnswerBody::write(QIODevice &to, QByteArrayView bytes)
{
    if (to.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    m_writeError = to.errorString();
    return false;
}

QByteArray AnswerBody::text() const
{
    if (!m_spill || m_spilled == 0 || !m_spill->seek(0))
        return m_text;
    return m_spill->read(m_spilled) + m_text;
}

TransferEnding AnswerBody::copyTo(QIODevice &to, qint64 &copied)
{
    // The body waited in a file: it goes to `to` as it would have from the
    // network, a buffer at a time.
    copied = 0;
    const qint64 total = written();
    if (total == 0)
        return TransferEnding::None;
    if (!m_sink->seek(0)) {
        m_writeError = m_sink->errorString();
        return TransferEnding::WriteFailed;
    }
    while (copied < total) {
        const QByteArray part = m_sink->read(qMin(HttpLimits::CopyBuffer, total - copied));
        if (part.isEmpty()) {
            m_writeError = m_sink->errorString();
            return TransferEnding::WriteFailed;
        }
        if (!write(to, part))
            return TransferEnding::WriteFailed;
        copied += part.size();
    }
    return TransferEnding::None;
}
