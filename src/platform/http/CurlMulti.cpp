#include "platform/http/CurlMulti.h"

#include "platform/http/HttpLimits.h"
#include "platform/http/Transfer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <climits>

#include <poll.h>

struct CurlMulti::Watched
{
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

namespace {

bool initialiseCurl()
{
    // Once per process, before the first handle (the one thread that makes
    // requests is the only one that ever gets here).
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    return initialised == CURLE_OK;
}

void disable(const std::unique_ptr<QSocketNotifier> &notifier)
{
    if (notifier)
        notifier->setEnabled(false);
}

} // namespace

CurlMulti::CurlMulti()
{
    // A handle libcurl could not make or set up is none: every request
    // fails at its start (Transfer), with a message, instead of running
    // without the component's rules.
    m_multi = initialiseCurl() ? curl_multi_init() : nullptr;
    m_share = m_multi ? curl_share_init() : nullptr;
    const bool ready = m_share && curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK
        && curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket) == CURLM_OK
        && curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, static_cast<void *>(this)) == CURLM_OK
        && curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer) == CURLM_OK
        && curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, static_cast<void *>(this)) == CURLM_OK
        // Connections are kept alive for the next request, and never more
        // than this many are open to one server or kept idle.
        && curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(HttpLimits::MostConnections)) == CURLM_OK
        && curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, long(HttpLimits::MostConnections)) == CURLM_OK;
    if (!ready) {
        curl_multi_cleanup(m_multi);
        curl_share_cleanup(m_share);
        m_multi = nullptr;
        m_share = nullptr;
    }

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    // Every transfer has gone before (its owner goes first); the idle
    // connections close here.
    m_timer.stop();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    if (m_share)
        curl_share_cleanup(m_share);
}

bool CurlMulti::add(Transfer &transfer, quint64 *startedAs)
{
    if (!m_multi || curl_multi_add_handle(m_multi, transfer.handle()) != CURLM_OK)
        return false;
    ++m_underWay;
    *startedAs = ++m_started;
    return true;
}

void CurlMulti::remove(Transfer &transfer)
{
    // Only a handle that was added comes here; libcurl refuses no other.
    if (curl_multi_remove_handle(m_multi, transfer.handle()) == CURLM_OK)
        --m_underWay;
}

void CurlMulti::noteAnswered(quint64 started, qint64 ms)
{
    m_latestAnsweredStart = qMax(m_latestAnsweredStart, started);
    m_recentAnswerMs.push_back(ms);
    if (m_recentAnswerMs.size() > size_t(HttpLimits::SlowConnectionSample))
        m_recentAnswerMs.pop_front();
}

std::optional<qint64> CurlMulti::slowAfterMs(int leastSample) const
{
    if (m_recentAnswerMs.empty() || m_recentAnswerMs.size() < size_t(leastSample))
        return std::nullopt;
    std::vector<qint64> sorted(m_recentAnswerMs.cbegin(), m_recentAnswerMs.cend());
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return qMax(HttpLimits::SlowConnectionFactor * *middle, HttpLimits::SlowConnectionFloorMs);
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *watched)
{
    static_cast<CurlMulti *>(self)->watch(socket, what, static_cast<Watched *>(watched));
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    // Acting at once would call libcurl from its own callback: a timer of
    // no time acts at the next turn of the event loop.
    QTimer &timer = static_cast<CurlMulti *>(self)->m_timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(qMin<long>(timeoutMs, INT_MAX)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, Watched *watched)
{
    if (what == CURL_POLL_REMOVE) {
        const auto found = m_watched.find(socket);
        if (found != m_watched.end()) {
            disable(found->second->read);
            disable(found->second->write);
            m_retired.push_back(std::move(found->second));
            m_watched.erase(found);
        }
        return;
    }
    if (!watched) {
        std::unique_ptr<Watched> &slot = m_watched[socket];
        slot = std::make_unique<Watched>();
        watched = slot.get();
        // Refused only for a socket libcurl does not know, which it never names.
        curl_multi_assign(m_multi, socket, watched);
    }
    const auto wanted = [this, socket](std::unique_ptr<QSocketNotifier> &notifier, QSocketNotifier::Type type,
                                       bool on, int event) {
        if (!on) {
            disable(notifier);
            return;
        }
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            connect(notifier.get(), &QSocketNotifier::activated, this, [this, socket, event] { act(socket, event); });
        }
        notifier->setEnabled(true);
    };
    wanted(watched->read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    wanted(watched->write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
}

void CurlMulti::takeWaitingInput()
{
    std::vector<pollfd> sockets;
    for (const auto &[socket, watched] : m_watched) {
        if (watched->read && watched->read->isEnabled())
            sockets.push_back({socket, POLLIN, 0});
    }
    if (sockets.empty() || ::poll(sockets.data(), sockets.size(), 0) <= 0)
        return;
    for (const pollfd &socket : sockets) {
        // A closed or failed socket is libcurl's to find out, as input.
        if (socket.revents != 0 && m_watched.count(socket.fd) != 0)
            act(socket.fd, CURL_CSELECT_IN);
    }
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    // The notifier that brought us here is still wanted, so none of the
    // retired ones is handling a signal now.
    m_retired.clear();
    int running = 0;
    // An error here is of the multi handle, not of a transfer (a socket
    // libcurl has closed meanwhile, memory): what it could do it did, the
    // transfers' outcomes come as messages all the same, and one that can no
    // longer move ends by the component's time rules.
    const CURLMcode acted = curl_multi_socket_action(m_multi, socket, events, &running);
    Q_UNUSED(acted);
    finishDone();
}

void CurlMulti::finishDone()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        char *owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        curl_multi_remove_handle(m_multi, easy);
        --m_underWay;
        // May start other transfers, or end them: the messages of those
        // taken off go with them.
        reinterpret_cast<Transfer *>(owner)->finish(result);
    }
}
