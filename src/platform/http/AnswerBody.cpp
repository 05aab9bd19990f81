#include "platform/http/AnswerBody.h"

#include "platform/AtomicFile.h"
#include "platform/DiskSpace.h"
#include "platform/http/GrowingBuffer.h"
#include "platform/http/HttpLimits.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

namespace {

// The folder of a file device, where its bytes take room; empty for other devices.
QString folderOf(const QIODevice &device)
{
    const auto *file = dynamic_cast<const QFileDevice *>(&device);
    return file && !file->fileName().isEmpty() ? QFileInfo(file->fileName()).absolutePath() : QString();
}

} // namespace

AnswerBody::AnswerBody(AnswerKind kind, qint64 limit, QIODevice *sink, FileMaker spill)
    : m_kind(kind)
    , m_sink(kind == AnswerKind::Bytes ? sink : nullptr)
    , m_makeSpill(kind == AnswerKind::Text ? std::move(spill) : FileMaker())
    , m_limit(limit)
{
}

AnswerBody::~AnswerBody() = default;

TransferEnding AnswerBody::begin(long status, const QByteArray &contentEncoding, qint64 announced)
{
    m_errorStatus = status >= 400;
    m_announced = announced;
    m_contentEncoding = contentEncoding;
    if (!ContentDecoder::isIdentity(contentEncoding)) {
        // Bytes are asked for as they are; an error page counts as empty anyway.
        if (!isText())
            return m_errorStatus ? TransferEnding::None : TransferEnding::UnaskedEncoding;
        const std::optional<ContentDecoder::Coding> coding = ContentDecoder::codingOf(contentEncoding);
        if (!coding)
            return TransferEnding::UnaskedEncoding;
        m_decoder = std::make_unique<ContentDecoder>(*coding);
        return TransferEnding::None;
    }
    // An error page is read only so far, whatever it announces.
    if (m_errorStatus)
        return TransferEnding::None;
    // An answer that announces more than it may hold is not waited for. (A
    // compressed one announces its compressed length: its decoded size is
    // counted as it grows.)
    if (announced > m_limit)
        return TransferEnding::TooLarge;
    if (!isText() && announced > 0)
        return roomFor(*m_sink, announced, true);
    if (isText() && !m_makeSpill && announced > 0)
        m_text.reserve(qsizetype(announced)); // one allocation for the whole body
    return TransferEnding::None;
}

TransferEnding AnswerBody::take(QByteArrayView bytes)
{
    if (m_errorStatus)
        return takeErrorBody(bytes);
    if (!isText()) {
        if (bytes.isEmpty())
            return TransferEnding::None;
        if (m_written + bytes.size() > m_limit)
            return TransferEnding::TooLarge;
        if (!write(*m_sink, bytes))
            return writeFailure(*m_sink, bytes.size());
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

TransferEnding AnswerBody::takeErrorBody(QByteArrayView bytes)
{
    // Past the bound, the rest of the page is not wanted: the transfer stops
    // reading, and the connection closes.
    const qint64 room = HttpLimits::ErrorBodyLimit - m_errorBodyRead;
    const bool enough = bytes.size() >= room;
    bytes.truncate(qsizetype(qMin<qint64>(bytes.size(), room)));
    m_errorBodyRead += bytes.size();
    if (isText() && !bytes.isEmpty()) {
        if (m_decoder) {
            // The decoded page is held to the bound as well.
            if (!m_decoder->feed(bytes, m_text, HttpLimits::ErrorBodyLimit))
                return m_decoder->overLimit() ? TransferEnding::ErrorBodyRead : TransferEnding::Undecodable;
        } else {
            appendGrowing(m_text, bytes, HttpLimits::ErrorBodyLimit);
        }
    }
    return enough ? TransferEnding::ErrorBodyRead : TransferEnding::None;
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
        return writeFailure(*m_spill, m_text.size());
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

TransferEnding AnswerBody::writeFailure(QIODevice &to, qint64 pending)
{
    // A disk with less room left than the write needed is full; any other
    // failure is said as the device says it.
    const bool announced = m_announced > 0 && &to == m_sink;
    const TransferEnding full = roomFor(to, announced ? m_announced - m_written : pending, announced);
    return full == TransferEnding::None ? TransferEnding::WriteFailed : full;
}

TransferEnding AnswerBody::roomFor(QIODevice &to, qint64 needed, bool neededKnown)
{
    const QString folder = folderOf(to);
    if (folder.isEmpty())
        return TransferEnding::None;
    const std::optional<qint64> free = DiskSpace::freeBytes(folder);
    if (!free || *free >= needed)
        return TransferEnding::None;
    m_spaceFolder = folder;
    m_spaceNeeded = neededKnown ? needed : -1;
    m_spaceFree = *free;
    m_spaceUsed = &to == m_sink ? m_written : 0;
    return TransferEnding::NoSpace;
}

std::optional<QByteArray> AnswerBody::text()
{
    if (!m_spill || m_spilled == 0)
        return m_text;
    if (!m_spill->seek(0)) {
        m_writeError = m_spill->errorString();
        return std::nullopt;
    }
    QByteArray whole = m_spill->read(m_spilled);
    if (whole.size() != m_spilled) {
        m_writeError = QStringLiteral("%1 of its %2 bytes were read").arg(whole.size()).arg(m_spilled);
        return std::nullopt;
    }
    return whole + m_text;
}

bool AnswerBody::movedInto(QIODevice &to)
{
    // The file of the body becomes the sink's own file: the disk holds the
    // body once, and nothing is copied.
    auto *target = dynamic_cast<AtomicFile *>(&to);
    auto *file = dynamic_cast<QFileDevice *>(m_sink);
    if (!target || !file || target->size() != 0 || !file->flush())
        return false;
    return target->adopt(file->fileName());
}

TransferEnding AnswerBody::copyTo(QIODevice &to, qint64 &copied)
{
    // The body waited in a file: it goes to `to` as it would have from the
    // network, a buffer at a time.
    copied = 0;
    const qint64 total = written();
    if (total == 0)
        return TransferEnding::None;
    if (movedInto(to)) {
        copied = total;
        return TransferEnding::None;
    }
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
        if (!write(to, part)) {
            const TransferEnding full = roomFor(to, total - copied, true);
            m_spaceUsed = copied;
            return full == TransferEnding::None ? TransferEnding::WriteFailed : full;
        }
        copied += part.size();
    }
    return TransferEnding::None;
}
