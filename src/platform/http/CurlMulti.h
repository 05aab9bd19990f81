#pragma once

#include "platform/http/HttpLimits.h"

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Transfer;

// libcurl's multi interface driven by the Qt event loop, as curl's
// hiperfifo example drives it with libevent: libcurl names the sockets it
// waits on and the next moment it must act (socket notifiers and one
// timer), and each event is handed back to it with
// curl_multi_socket_action. Every transfer of the HTTP component runs on
// this one handle, so they share its connections (kept alive, at most
// HttpLimits::MostConnections to one server), its DNS cache and, through a
// share handle, the process's cookies. Nothing blocks and nothing polls:
// a fetch that waits for its transfer waits in an event loop.
class CurlMulti : public QObject
{
public:
    CurlMulti();
    ~CurlMulti() override;

    // For Transfer, which adds itself as it starts (and learns its place in
    // the order of starts; false when libcurl refused it) and takes itself
    // off when the component ends it. Never from libcurl's callbacks.
    bool add(Transfer &transfer, quint64 *startedAs);
    void remove(Transfer &transfer);
    CURLSH *share() const { return m_share; }
    // Transfers added and not yet done.
    int transfersUnderWay() const { return m_underWay; }

    // The transfer started `started`-th was answered, in `ms`: the time
    // counts for the rule on slow connections (see HttpLimits): a transfer
    // still under way after slowAfterMs() is far slower than the others;
    // none while fewer than `leastSample` answers came to tell.
    void noteAnswered(quint64 started, qint64 ms);
    std::optional<qint64> slowAfterMs(int leastSample = HttpLimits::SlowConnectionLeastSample) const;
    // Whether a transfer started after the `started`-th has been answered.
    bool answeredAStartAfter(quint64 started) const { return m_latestAnsweredStart > started; }

    // Hands libcurl what waits on its sockets now, before the event loop
    // would: a transfer whose bytes came while the loop was busy is not
    // taken for one that got nothing.
    void takeWaitingInput();

private:
    struct Watched;

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *watched);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void watch(curl_socket_t socket, int what, Watched *watched);
    void act(curl_socket_t socket, int events);
    void finishDone();

    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, std::unique_ptr<Watched>> m_watched;
    // Notifiers of sockets libcurl no longer waits on; one of them may be
    // the one whose signal is being handled, so they go only at the next
    // event.
    std::vector<std::unique_ptr<Watched>> m_retired;
    std::deque<qint64> m_recentAnswerMs; // oldest first
    quint64 m_started = 0;
    quint64 m_latestAnsweredStart = 0;
    int m_underWay = 0;
};
