#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

// Inflates a compressed answer as it arrives, for the Content-Encodings the
// HTTP component asks for: "gzip" (also named "x-gzip") and "deflate" (the
// zlib format, or bare deflate data as some servers send it). An answer
// counts only when it decodes completely: its stream ends, its checksum
// holds, and no byte follows it (but another gzip member). The output is
// held to a limit as it grows, so a small stream that would inflate without
// end costs no more than the limit.
class ContentDecoder
{
public:
    enum class Coding { Gzip, Deflate };

    // The coding a Content-Encoding header names, after `identity` (or
    // nothing) has been ruled out; nothing for codings not handled here.
    static std::optional<Coding> codingOf(const QByteArray &contentEncoding);
    // No Content-Encoding, or "identity": the body is as it is.
    static bool isIdentity(const QByteArray &contentEncoding);

    explicit ContentDecoder(Coding coding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Inflates `input` onto `output`. False when the stream is corrupt, when
    // bytes follow its end, or when `output` would grow beyond `limit` bytes
    // (overLimit()); nothing more may be fed then.
    bool feed(QByteArrayView input, QByteArray &output, qint64 limit);
    // After the last byte: false when the stream has not ended.
    bool finish();

    bool overLimit() const { return m_overLimit; }
    // Why the stream did not decode, e.g. "the compressed data ends early".
    QString failure() const { return m_failure; }

private:
    struct Stream;
    bool fail(const QString &why);
    bool settleStart();
    // Inflates from `input` until it is used up or the stream ends; the
    // number of bytes taken, or -1 on a failure.
    qsizetype inflateSome(QByteArrayView input, QByteArray &output, qint64 limit);

    Coding m_coding;
    std::unique_ptr<Stream> m_stream; // until the first bytes settle the format: none
    bool m_anyInput = false;
    bool m_ended = false;  // the stream (or the last gzip member) has ended
    QByteArray m_pending;  // the first bytes of a stream, or after a gzip member, until two are there
    bool m_failed = false;
    bool m_overLimit = false;
    QString m_failure;
};
