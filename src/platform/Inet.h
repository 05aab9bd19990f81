#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class Prefetcher;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class QUrl;
struct InetRequest;

// The HTTP component: the one client through which every request of the
// plug-in goes. Its callers fetch one answer after the other; answers they
// will ask for may have been fetched ahead (see Prefetcher). A fetch is synchronous for its
// caller but waits in a local event loop, so the user interface keeps
// painting and its buttons keep working while the network is slow; a fetch
// started from such an event handler while another one waits fails with
// error 35764. Settings (protocol, time-out) stay in force from one request
// to the next. Requests go through the proxy the environment names
// (EnvironmentProxy). Failures are raised as NumberedError with the numbers
// of ErrorNumber::Inet*.
class Inet : public QObject
{
    Q_OBJECT
public:
    static constexpr int ProtocolHttp = 4;
    // The least a request must receive in each stretch of its time-out.
    static constexpr qint64 LowSpeedBytes = 1024;
    // Text answers are held in memory: beyond this they fail.
    static constexpr qint64 DefaultTextAnswerLimit = 32 * 1024 * 1024;
    // The most of an answer that waits in memory between the network and the
    // component: the network is read no further ahead than this, so an
    // answer of any size costs about this much memory on its way to a sink.
    static constexpr qint64 ReadBufferSize = 1024 * 1024;
    // What an answer's headers may hold: in all, in one line, in lines. The
    // parser of Qt 6.4 (as Debian 12 ships it) drops every header of an
    // answer beyond these and keeps its status; the component fails such an
    // answer, one without a single header, with InetTooLarge, and its own
    // reader of interim answers holds to the same limits. (Qt reads the
    // headers whole before it looks at them: until they end, only the
    // request's time-out bounds what they cost.)
    static constexpr qint64 HeaderLimit = 256 * 1024;
    static constexpr qint64 HeaderLineLimit = 100 * 1024;
    static constexpr int HeaderCountLimit = 100;

    // The process-wide component, created on first use.
    static Inet &instance();

    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // Kept for the callers that set it; the scheme of each address decides
    // between http and https.
    void setProtocol(int protocol) { m_protocol = protocol; }
    int protocol() const { return m_protocol; }

    // A request ends with a time-out error when nothing arrives for this many
    // time units, or when less than LowSpeedBytes arrive in a stretch of that
    // many units (stretches follow each other from the request's start): an
    // endless trickle ends, a slow but steady download does not, however long
    // it takes. A request that completes is never failed. 0: no time limit.
    void setRequestTimeout(int units) { m_requestTimeout = units; }
    int requestTimeout() const { return m_requestTimeout; }

    // One second in the program; tests make it a few milliseconds.
    void setTimeUnit(std::chrono::milliseconds unit) { m_timeUnit = unit; }
    std::chrono::milliseconds timeUnit() const { return m_timeUnit; }

    // Fetch as text: the body whatever the HTTP status (an error page arrives
    // as its text), decoded by the Content-Type charset, else as UTF-8 when
    // valid, else as Windows-1252. `httpStatus`, when given, receives the
    // answer's HTTP status. A body larger than textAnswerLimit() fails with
    // InetTooLarge, as soon as it passes the limit or announces that it will.
    // The request accepts gzip and deflate; a compressed body that does not
    // decode completely (cut short, corrupt, followed by other bytes) fails,
    // and its decoded size is held to the same limit.
    QString openUrl(const QString &address, int *httpStatus = nullptr);

    void setTextAnswerLimit(qint64 bytes) { m_textAnswerLimit = bytes; }
    qint64 textAnswerLimit() const { return m_textAnswerLimit; }

    // Fetch as bytes: the body is written to `sink` as it arrives; returns the
    // number of bytes written. An answer with an HTTP error status (400 and
    // above) counts as empty: nothing is written and 0 is returned. On a
    // failure part of the body may already be in `sink`; callers that write
    // files write into an AtomicFile and drop it. The request asks for the
    // body as it is (identity encoding): an answer compressed all the same
    // fails before anything is written.
    qint64 openUrl(const QString &address, QIODevice &sink);

    bool stillExecuting() const { return m_current != nullptr; }

    // Abandons the request under way; its fetch fails with InetCancelled.
    void cancel();

    // How many fetches were started (successful or not); for diagnostics.
    quint64 requestCount() const { return m_requestCount; }

    // What fetches ahead for this component.
    Prefetcher &prefetcher() { return *m_prefetcher; }

private:
    friend class Prefetcher;

    void run(InetRequest &request, const QString &address);
    // Waits for a request fetched ahead and takes over its answer.
    void awaitAhead(InetRequest &request, InetRequest &ahead);
    static void cleanUpAfterFailedRequests(); // when the application object goes
    // The address as a URL the component fetches; empty when it would refuse it.
    static QUrl fetchableUrl(const QString &address);
    static QNetworkRequest networkRequestFor(const QUrl &url, bool bytes, qint64 limitMs);
    // Lets `request` take `reply`'s answer as it arrives; the connections go
    // with `context`, and `stretch` measures the low-speed rule's stretches.
    static void attach(InetRequest &request, QNetworkReply *reply, QObject &context, QTimer &stretch,
                       qint64 limitMs);
    // Waits for `reply`, which the request takes, to finish.
    void wait(InetRequest &request, QNetworkReply *reply, qint64 limitMs);
    static bool cutShort(const InetRequest &request);
    [[noreturn]] static void raiseFailure(const InetRequest &request);

    QNetworkAccessManager *m_manager;
    std::unique_ptr<Prefetcher> m_prefetcher;
    InetRequest *m_current = nullptr; // the request under way, if any
    int m_protocol = ProtocolHttp;
    int m_requestTimeout = 60;
    std::chrono::milliseconds m_timeUnit{1000};
    qint64 m_textAnswerLimit = DefaultTextAnswerLimit;
    quint64 m_requestCount = 0;
    // How long the process waits, when the application object goes, for
    // Qt's HTTP thread to tidy up after failed or aborted requests and
    // answers with an error status (when there was one), or after a request
    // that ended only a moment before.
    static constexpr std::chrono::milliseconds kCleanUpGrace{50};
    bool m_failedRequests = false;
    QElapsedTimer m_lastRequestEnded;
};
