#pragma once

#include "platform/http/FetchSpec.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class AnswerRace;
class CurlMulti;
class Prefetcher;
class QIODevice;
class QTimer;
class Transfer;

// The HTTP component: the one client through which every request of the
// plug-in goes, on libcurl (CurlMulti, Transfer). Its callers fetch one
// answer after the other; answers they will ask for may have been fetched
// ahead (see Prefetcher), and a request ahead that its connection seems to
// have swallowed is asked again beside it by the fetch that waits for it. A
// fetch is synchronous for its caller but waits in a local event loop, so
// the user interface keeps painting and its buttons keep working while the
// network is slow; a fetch started from such an event handler while another
// one waits fails with error 35764. The time-out stays in force from one
// request to the next (a request may set its own: HttpRequest); the scheme
// of each address decides between http and https. Requests go through the
// proxy the environment names (http_proxy, https_proxy, no_proxy, as curl
// reads them). Failures are raised as NumberedError with the numbers of
// ErrorNumber::Inet*; a cancelled fetch raises RequestCancelled.
class Inet : public QObject
{
public:
    // The process-wide component, created on first use. Only the plug-in
    // object and the programs reach for it; they hand it down to the run.
    static Inet &instance();

    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // A request ends with a time-out error when nothing arrives for this many
    // time units (from its start, or since its last byte). Apart from it, the
    // low-speed rule holds (HttpLimits): once the answer has begun, less than
    // 1 KiB a unit on average over a window of 30 units ends it too, so an
    // endless trickle ends while a slow but steady download does not,
    // however long it takes. A request that completes is never failed.
    // 0: no time-out (the low-speed rule still holds).
    void setRequestTimeout(int units) { m_settings.requestTimeout = units; }
    int requestTimeout() const { return m_settings.requestTimeout; }

    // One second in the program; tests make it a few milliseconds.
    void setTimeUnit(std::chrono::milliseconds unit) { m_settings.timeUnit = unit; }
    std::chrono::milliseconds timeUnit() const { return m_settings.timeUnit; }
    // The low-speed rule's window in time units; the floor stays 1 KiB a
    // unit. Only for a test of the rule at the program's own unit, which
    // cannot wait 30 seconds.
    void setLowSpeedWindow(int units) { m_settings.lowSpeedWindowUnits = qMax(1, units); }

    // The certificate authorities (PEM) that https servers are checked
    // against, in place of the system's; empty: the system's.
    void setTrustedAuthorities(const QByteArray &pem) { m_settings.trustedAuthorities = pem; }

    // Fetch as text: the body whatever the HTTP status (an error page arrives
    // as its text), decoded by the Content-Type charset, else as UTF-8 when
    // valid, else as Windows-1252. `httpStatus`, when given, receives the
    // answer's HTTP status. A body larger than textAnswerLimit() fails with
    // InetTooLarge, as soon as it passes the limit or announces that it will.
    // The request accepts gzip and deflate; a compressed body that does not
    // decode completely (cut short, corrupt, followed by other bytes) fails,
    // and its decoded size is held to the same limit.
    QString fetchText(const HttpRequest &request, int *httpStatus = nullptr);
    // The same for a request that sets no time-out of its own.
    QString openUrl(const QString &address, int *httpStatus = nullptr);

    void setTextAnswerLimit(qint64 bytes) { m_settings.textLimit = bytes; }
    qint64 textAnswerLimit() const { return m_settings.textLimit; }

    // Fetch as bytes: the body is written to `sink` as it arrives; returns the
    // number of bytes written. An answer with an HTTP error status (400 and
    // above) counts as empty: nothing is written and 0 is returned (and its
    // body is not read past HttpLimits::ErrorBodyLimit, 64 KiB). On a
    // failure part of the body may already be in `sink`; callers that write
    // files write into an AtomicFile and drop it. The request asks for the body as it is
    // (identity encoding): an answer compressed all the same fails before
    // anything is written. A body beyond byteAnswerLimit() fails with
    // InetTooLarge, before a byte is written when it announces its length.
    // A local write that fails fails with InetWriteFailed; when `sink` is a
    // file whose disk has no room for the body (as announced, or as it
    // came), the description says so and names the folder and the room it
    // needs.
    qint64 fetchBytes(const HttpRequest &request, QIODevice &sink);
    qint64 openUrl(const QString &address, QIODevice &sink);

    void setByteAnswerLimit(qint64 bytes) { m_settings.byteLimit = bytes; }
    qint64 byteAnswerLimit() const { return m_settings.byteLimit; }

    bool stillExecuting() const { return m_current != nullptr; }

    // Abandons the request under way; its fetch raises RequestCancelled.
    void cancel();

    // How many fetches were started (successful or not); for diagnostics.
    quint64 requestCount() const { return m_requestCount; }
    // Told of each fetch as it starts, with the time-out it is made with;
    // for diagnostics.
    using FetchWatcher = std::function<void(const HttpRequest &request, int timeoutUnits)>;
    void setFetchWatcher(FetchWatcher watcher) { m_watcher = std::move(watcher); }

    // What fetches ahead for this component.
    Prefetcher &prefetcher() { return *m_prefetcher; }

private:
    // The answer to `address`: taken from the prefetcher when it was fetched
    // ahead as this fetch would make it, else fetched now. Raises the failure.
    std::unique_ptr<Transfer> fetch(const HttpRequest &request, QIODevice *sink);
    // Waits for `transfer`, which Cancel can end meanwhile.
    void await(Transfer &transfer);
    // Waits for a request fetched ahead, which Cancel can end meanwhile. When
    // its connection seems to have swallowed it (see swallowed()), the same
    // request is made again beside it, and the one that answers first is the
    // answer: a stalled connection costs no more than a fresh request, and
    // a slow answer is not waited for twice.
    std::unique_ptr<Transfer> awaitAhead(std::unique_ptr<Transfer> ahead);
    // Asks again beside the request ahead of `race` when it seems swallowed;
    // else starts `look` for the next look.
    void lookForSwallowed(AnswerRace &race, QTimer &look);
    // A request fetched ahead that has had nothing back for longer than
    // answers take here (and a quarter of a second at least), while the
    // server answered a request started after it or has nothing else to
    // answer: its connection may have stalled. When to look again, if not.
    bool swallowed(const Transfer &transfer, qint64 *lookAgainMs);

    FetchSettings m_settings;
    std::unique_ptr<CurlMulti> m_multi;
    std::unique_ptr<Prefetcher> m_prefetcher;
    Transfer *m_current = nullptr; // the request under way, if any
    FetchWatcher m_watcher;
    quint64 m_requestCount = 0;
};
