#pragma once

#include "platform/http/AnswerBody.h"
#include "platform/http/FetchSpec.h"
#include "platform/http/TransferEnding.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QString>
#include <QTimer>

#include <curl/curl.h>

#include <deque>
#include <functional>
#include <memory>

class CurlMulti;

// One request of the HTTP component on libcurl, from its start to its
// answer: the synchronous fetch and the transfers ahead are made the same
// way, here. Constructing it starts it on `multi`; its answer's body goes
// where AnswerBody says (a byte answer to `sink`; a text answer into
// memory, and into a file that `spill` makes when it waits to be taken).
//
// The component's own rules apply as the answer arrives: the time-out
// (nothing arrived for that long) and the low-speed rule (HttpLimits), the
// bounds of the headers, a status line only where an answer's head begins,
// one Content-Length, no transfer coding but chunked, the limit of each kind
// of answer and the completeness of a text answer. libcurl does the rest:
// interim answers, redirects, chunks, proxies, TLS.
class Transfer : public QObject
{
    Q_OBJECT

public:
    Transfer(CurlMulti &multi, const FetchSpec &spec, QIODevice *sink, AnswerBody::FileMaker spill = {});
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    const FetchSpec &spec() const { return m_spec; }
    CURL *handle() const { return m_easy; }
    // A file of the transfer's own (where its bytes wait), kept as long as it.
    void keep(std::unique_ptr<QIODevice> file) { m_file = std::move(file); }

    bool isDone() const { return m_done; }
    // Ends the transfer for `why`, even when it is done already: the first
    // reason given is the one reported. Never from libcurl's callbacks.
    void end(TransferEnding why);
    // libcurl is done with the transfer (CurlMulti, once it has taken it off).
    void finish(CURLcode result);

    // The outcome, once done.
    bool failed() const
    {
        return (m_ending != TransferEnding::None && m_ending != TransferEnding::ErrorBodyRead) || m_result != CURLE_OK;
    }
    TransferEnding ending() const { return m_ending; }
    CURLcode result() const { return m_result; }
    QString curlError() const;
    // The option libcurl refused, when the ending is SetupFailed.
    QString setupFailure() const { return m_setupFailure; }
    long status() const;        // the final answer's HTTP status; 0 when none came
    QByteArray contentType() const;
    bool headersEnded() const { return m_bodyBegun; }
    // Its place in the order in which the transfers of its multi handle started.
    quint64 started() const { return m_startedAs; }
    qint64 elapsedMs() const { return m_started.elapsed(); }
    // Not a byte of an answer has come yet.
    bool nothingArrived() const { return m_arrived == 0; }
    bool connectionRefused() const;
    bool connectionLost() const; // closed or reset before the answer was complete
    // The address of a redirect that was not followed (an https address
    // sent elsewhere than https); empty for any other outcome.
    QString refusedRedirect() const;

    AnswerBody &body() { return m_body; }
    const AnswerBody &body() const { return m_body; }
    // A byte answer that waited in the transfer's file goes to `sink`; the
    // bytes copied. A failure to copy fails the transfer (WriteFailed).
    qint64 copyBodyTo(QIODevice &sink);

signals:
    // Once, when the transfer is done: answered, failed or ended. A receiver
    // must not delete the transfer.
    void done();

private:
    static size_t onHeader(char *data, size_t size, size_t count, void *transfer);
    static size_t onBody(char *data, size_t size, size_t count, void *transfer);
    bool takeHeaderLine(QByteArrayView line);
    // Where an answer's head begins: its status line resets what one head may hold.
    void beginHead();
    bool agreesWithAnnouncedLength(QByteArrayView line);
    void noteArrival(qint64 bytes);
    long redirects() const;
    // When the transfer is still under way `ms` from now, its connection is
    // closed when it ends, not kept for the next request: a connection that
    // answers far slower than the others is not given more work.
    void closeConnectionIfSlowerThan(qint64 ms);
    bool takeBody(QByteArrayView bytes);
    void beginBody();
    // The time-out: when it passed with nothing arrived, the transfer ends.
    void lookForSilence();
    // The low-speed rule, judged every tick (see HttpLimits).
    void judgeSpeed();
    void startClocks();
    void stopClocks();
    // False, with the ending SetupFailed, when libcurl refused an option.
    bool configure();
    template<typename Value>
    void setOption(CURLoption option, Value value);

    CurlMulti &m_multi;
    FetchSpec m_spec;
    CURL *m_easy = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    AnswerBody m_body;
    std::unique_ptr<QIODevice> m_file;
    QTimer m_silence;
    QTimer m_speed;
    QTimer m_slow;
    QElapsedTimer m_started;
    quint64 m_startedAs = 0;
    qint64 m_arrived = 0; // header and body bytes, for the time rules
    qint64 m_firstArrivalMs = -1;
    qint64 m_lastArrivalMs = 0;
    std::deque<qint64> m_arrivedAtTicks; // the last ticks' m_arrived, oldest first
    qint64 m_headerBytes = 0; // of this request, interim answers' included
    int m_headerLines = 0;    // of the answer under way
    // Where the next header line stands: the first line of an answer's head
    // (its status line), inside a head, or after the final answer's head
    // (a trailer, or the head of a followed redirect's answer).
    enum class HeadPlace { StatusLine, Head, AfterFinalHead };
    HeadPlace m_headPlace = HeadPlace::StatusLine;
    long m_redirectsAtHeadEnd = 0;
    QByteArray m_announcedLength; // the Content-Length of the answer under way, as sent
    QString m_setupFailure;
    bool m_bodyBegun = false;
    bool m_done = false; // answered, failed or ended; until then it is on the multi handle
    CURLcode m_result = CURLE_OK;
    TransferEnding m_ending = TransferEnding::None;
};
