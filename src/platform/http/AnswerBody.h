#pragma once

#include "platform/http/ContentDecoder.h"
#include "platform/http/FetchSpec.h"
#include "platform/http/TransferEnding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// Where the body of one answer goes as it arrives. A text answer is kept
// in memory, held to its limit and decoded when it comes compressed (only a
// stream that ends counts: libcurl would take a gzip stream cut short at an
// honest length for a whole answer); one that waits to be taken moves to a
// file beyond a few KiB. A byte answer goes to its sink as it is, a buffer
// at a time, held to its own limit; when the sink is a file, a body that
// announces more than its disk has free is not begun, and a write that
// fails for want of space says so. An answer with an HTTP error status is
// read only up to HttpLimits::ErrorBodyLimit: a byte answer counts as
// empty, a text answer keeps that much of its page.
class AnswerBody
{
public:
    // A file for an answer that waits to be taken, made when first needed;
    // null when none can be made.
    using FileMaker = std::function<std::unique_ptr<QIODevice>()>;

    // A byte answer, written to `sink` (never null); or a text answer,
    // which moves to a file that `spill` makes, when given, beyond
    // HttpLimits::HeldAheadText. Either of at most `limit` bytes.
    AnswerBody(AnswerKind kind, qint64 limit, QIODevice *sink, FileMaker spill);
    ~AnswerBody();
    AnswerBody(const AnswerBody &) = delete;
    AnswerBody &operator=(const AnswerBody &) = delete;

    // Once the final answer's head is known. `announced`: its
    // Content-Length, -1 when it has none.
    TransferEnding begin(long status, const QByteArray &contentEncoding, qint64 announced);
    // The next bytes of the body as they came over the network.
    TransferEnding take(QByteArrayView bytes);
    // After the last byte.
    TransferEnding finish();
    // A fetch waits for the text now: what comes from here on stays in memory.
    void keepInMemory() { m_makeSpill = nullptr; }

    bool isText() const { return m_kind == AnswerKind::Text; }
    qint64 limit() const { return m_limit; }
    // Bytes: what went to the sink (nothing for an error status).
    qint64 written() const { return m_errorStatus ? 0 : m_written; }
    QString writeError() const { return m_writeError; }
    // When the ending is NoSpace: the folder, what the body needs there
    // (-1: more than was free; its length was not announced) and what was free.
    QString spaceFolder() const { return m_spaceFolder; }
    qint64 spaceNeeded() const { return m_spaceNeeded; }
    qint64 spaceFree() const { return m_spaceFree; }
    // What of the body was written before the room ran out.
    qint64 spaceUsedAlready() const { return m_spaceUsed; }
    QString decodeFailure() const { return m_decoder ? m_decoder->failure() : QString(); }
    QByteArray contentEncoding() const { return m_contentEncoding; }

    // Text: the whole body, what went to the spill included; nothing when
    // the spill cannot be read back (writeError() says why).
    std::optional<QByteArray> text();
    // Bytes that waited in their sink, a file: moved into `to` when it is an
    // AtomicFile not yet written on the same disk, else copied to it from
    // its start.
    TransferEnding copyTo(QIODevice &to, qint64 &copied);

private:
    TransferEnding keepText();
    TransferEnding takeErrorBody(QByteArrayView bytes);
    bool write(QIODevice &to, QByteArrayView bytes);
    // Why a write to `to` of `pending` more bytes failed: for want of space,
    // or otherwise.
    TransferEnding writeFailure(QIODevice &to, qint64 pending);
    // When `needed` more bytes cannot fit in the folder of file `to`:
    // NoSpace (`neededKnown`: needed is what the body needs in all, not
    // only what was being written).
    TransferEnding roomFor(QIODevice &to, qint64 needed, bool neededKnown);
    bool movedInto(QIODevice &to);

    AnswerKind m_kind;
    QIODevice *m_sink = nullptr; // bytes: where they go
    FileMaker m_makeSpill;       // text, when it waits to be taken
    std::unique_ptr<QIODevice> m_spill;
    qint64 m_limit = 0;
    QByteArray m_text;
    qint64 m_spilled = 0;
    qint64 m_written = 0;
    qint64 m_announced = -1;
    qint64 m_errorBodyRead = 0;
    bool m_errorStatus = false;
    QString m_spaceFolder;
    qint64 m_spaceNeeded = 0;
    qint64 m_spaceFree = 0;
    qint64 m_spaceUsed = 0;
    QByteArray m_contentEncoding;
    std::unique_ptr<ContentDecoder> m_decoder;
    QString m_writeError;
};
