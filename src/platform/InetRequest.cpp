#include "platform/InetRequest.h"

#include "platform/GrowingBuffer.h"
#include "platform/Inet.h"
#include "platform/InterimSkippingReply.h"

#include <QIODevice>
#include <QNetworkRequest>

namespace {

// What the answer's header lines take, with their separators and line ends.
qint64 headerBytes(const QNetworkReply &reply)
{
    qint64 bytes = 0;
    for (const QNetworkReply::RawHeaderPair &header : reply.rawHeaderPairs())
        bytes += header.first.size() + header.second.size() + 4;
    return bytes;
}

// The text a request fetched ahead holds in memory before it moves it to its spill.
constexpr qsizetype kHeldText = 64 * 1024;

// What a copy from a spill to a sink holds at a time.
constexpr qint64 kCopyBuffer = 1024 * 1024;

} // namespace

void InetRequest::answerFrom(QNetworkReply *next)
{
    reply.reset(next);
    text.clear();
    decoder.reset();
    received = 0;
    receivedBeforeStretch = 0;
    statusChecked = false;
    errorStatus = false;
}

void InetRequest::checkStatus()
{
    if (statusChecked)
        return;
    statusChecked = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    errorStatus = status.isValid() && status.toInt() >= 400;
}

void InetRequest::takeHeaders()
{
    // A final answer without a single header is one whose headers Qt dropped
    // for being beyond its limits. (Every server sends some: its length or
    // chunked framing, the date, the type.)
    const QList<QNetworkReply::RawHeaderPair> &headers = reply->rawHeaderPairs();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if ((headers.isEmpty() && status >= 200) || headers.size() > Inet::HeaderCountLimit
        || headerBytes(*reply) > Inet::HeaderLimit) {
        end(Ending::HeadersTooLarge);
        return;
    }
    // A redirect's headers come first; the final answer's decide.
    statusChecked = false;
    checkStatus();
    decoder.reset();
    const QByteArray encoding = reply->rawHeader("Content-Encoding");
    if (!ContentDecoder::isIdentity(encoding)) {
        // Bytes are asked for as they are; an error page counts as empty anyway.
        if (sink && errorStatus)
            return;
        const std::optional<ContentDecoder::Coding> coding = sink ? std::nullopt : ContentDecoder::codingOf(encoding);
        if (!coding) {
            end(Ending::UnaskedEncoding);
            return;
        }
        decoder = std::make_unique<ContentDecoder>(*coding);
    }
    // A text answer that announces more than it may hold is not waited for.
    // (A compressed one announces its compressed length: its decoded size is
    // counted as it grows.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!sink && !decoder && announced.isValid() && announced.toLongLong() > textLimit)
        end(Ending::TooLarge);
    else if (!sink && !spill && !decoder && announced.isValid())
        text.reserve(qsizetype(announced.toLongLong())); // one allocation for the whole body
}

bool InetRequest::decodedCompletely()
{
    if (!decoder || decoder->finish())
        return true;
    ending = Ending::Undecodable;
    return false;
}

void InetRequest::takeArrived()
{
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (!sink) {
        if (decoder) {
            if (!decoder->feed(chunk, text, textLimit - spilled))
                end(decoder->overLimit() ? Ending::TooLarge : Ending::Undecodable);
            else
                keepText();
            return;
        }
        if (spilled + text.size() + chunk.size() > textLimit) {
            end(Ending::TooLarge);
            return;
        }
        appendGrowing(text, chunk, textLimit - spilled);
        keepText();
        return;
    }
    checkStatus();
    if (errorStatus || chunk.isEmpty())
        return;
    if (!write(*sink, chunk)) {
        end(Ending::WriteFailed);
        return;
    }
    written += chunk.size();
}

void InetRequest::keepText()
{
    if (!spill || text.size() < kHeldText)
        return;
    if (!write(*spill, text)) {
        end(Ending::WriteFailed);
        return;
    }
    spilled += text.size();
    text.clear();
}

bool InetRequest::write(QIODevice &to, QByteArrayView bytes)
{
    if (to.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    writeError = to.errorString();
    return false;
}

void InetRequest::endStretch()
{
    const qint64 inStretch = received - receivedBeforeStretch;
    receivedBeforeStretch = received;
    if (!reply->isFinished() && inStretch > 0 && inStretch < Inet::LowSpeedBytes)
        end(Ending::TooSlow);
}

void InetRequest::settle()
{
    if (ending == Ending::None && reply->isOpen())
        takeArrived(); // whatever arrived after the last readyRead
    const auto *own = qobject_cast<const InterimSkippingReply *>(reply.get());
    if (ending == Ending::None && own && own->headersTooLarge())
        ending = Ending::HeadersTooLarge;
}

void InetRequest::adopt(InetRequest &ahead)
{
    reply = std::move(ahead.reply);
    decoder = std::move(ahead.decoder);
    redirectRefused = ahead.redirectRefused;
    writeError = ahead.writeError;
    timeoutUnits = ahead.timeoutUnits;
    textLimit = ahead.textLimit;
    received = ahead.received;
    receivedBeforeStretch = ahead.receivedBeforeStretch;
    errorStatus = ahead.errorStatus;
    statusChecked = ahead.statusChecked;
    ending = ahead.ending;

    if (!sink) {
        text.clear();
        if (ahead.spill && ahead.spilled > 0 && ahead.spill->seek(0))
            text = ahead.spill->read(ahead.spilled);
        text.append(ahead.text);
        ahead.text.clear();
        return;
    }
    // The body waited in a file of the working folder: it goes to this sink
    // as it would have from the network, a buffer at a time.
    written = 0;
    if (ahead.written == 0 || !ahead.sink->seek(0))
        return;
    while (written < ahead.written) {
        const QByteArray part = ahead.sink->read(qMin(kCopyBuffer, ahead.written - written));
        if (part.isEmpty()) {
            writeError = ahead.sink->errorString();
            break;
        }
        if (!write(*sink, part))
            break;
        written += part.size();
    }
    if (written < ahead.written && ending == Ending::None)
        ending = Ending::WriteFailed;
}
