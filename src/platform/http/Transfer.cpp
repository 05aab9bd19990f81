#include "platform/http/Transfer.h"

#include "platform/http/CurlMulti.h"
#include "platform/http/HttpLimits.h"

#include <QIODevice>

#include <cerrno>
#include <climits>

namespace {

// Every value of a header of the final answer, joined as one.
QByteArray headerOfFinalAnswer(CURL *easy, const char *name)
{
    QByteArray joined;
    curl_header *header = nullptr;
    for (size_t index = 0; curl_easy_header(easy, name, index, CURLH_HEADER, -1, &header) == CURLHE_OK; ++index) {
        if (!joined.isEmpty())
            joined += ", ";
        joined += header->value;
        if (index + 1 >= header->amount)
            break;
    }
    return joined;
}

long infoLong(CURL *easy, CURLINFO info)
{
    long value = 0;
    curl_easy_getinfo(easy, info, &value);
    return value;
}

// The user agent the component has always sent: servers that look at it
// see the same client.
constexpr char kUserAgent[] = "Mozilla/5.0";

} // namespace

Transfer::Transfer(CurlMulti &multi, const FetchSpec &spec, QIODevice *sink, AnswerBody::FileMaker spill)
    : m_multi(multi)
    , m_spec(spec)
    , m_easy(curl_easy_init())
    , m_body(spec.kind, spec.limit(), sink, std::move(spill))
{
    m_started.start();
    if (!configure() || !m_multi.add(*this, &m_startedAs)) {
        // Never started: done at once, and never as a request of the server.
        if (m_setupFailure.isEmpty())
            m_setupFailure = QStringLiteral("the request could not be started");
        m_ending = TransferEnding::SetupFailed;
        m_done = true;
        return;
    }
    if (const std::optional<qint64> slow = m_multi.slowAfterMs())
        closeConnectionIfSlowerThan(*slow);
    startClocks();
}

template<typename Value>
void Transfer::setOption(CURLoption option, Value value)
{
    // A refused option (an address beyond libcurl's 8 MB, a libcurl without
    // a feature) would leave a request without one of its rules.
    const CURLcode refused = curl_easy_setopt(m_easy, option, value);
    if (refused != CURLE_OK && m_setupFailure.isEmpty())
        m_setupFailure = QString::fromUtf8(curl_easy_strerror(refused));
}

void Transfer::startClocks()
{
    // A server that sends nothing is caught once the time-out has passed
    // since the last byte (or the start); one that trickles, by the
    // low-speed rule once its answer has begun. A slow but steady one goes
    // on however long it takes.
    const qint64 timeoutMs = spec().timeout().count();
    if (timeoutMs > 0) {
        m_silence.setSingleShot(true);
        m_silence.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_silence, &QTimer::timeout, [this] { lookForSilence(); });
        m_silence.start(int(qMin<qint64>(timeoutMs, INT_MAX)));
    }
    const qint64 tickMs = spec().lowSpeedWindow().count() / HttpLimits::LowSpeedTicks;
    if (tickMs > 0) {
        m_speed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_speed, &QTimer::timeout, [this] { judgeSpeed(); });
        m_speed.start(int(qMin<qint64>(tickMs, INT_MAX)));
    }
}

void Transfer::stopClocks()
{
    m_silence.stop();
    m_speed.stop();
    m_slow.stop();
}

void Transfer::closeConnectionIfSlowerThan(qint64 ms)
{
    m_slow.setSingleShot(true);
    QObject::connect(&m_slow, &QTimer::timeout, [this] {
        // Read by libcurl only as the transfer ends.
        if (!m_done)
            setOption(CURLOPT_FORBID_REUSE, 1L);
    });
    m_slow.start(int(qMin<qint64>(ms, INT_MAX)));
}

Transfer::~Transfer()
{
    if (!m_done) // still on the multi handle
        m_multi.remove(*this);
    curl_easy_cleanup(m_easy);
}

bool Transfer::configure()
{
    if (!m_easy) {
        m_setupFailure = QStringLiteral("libcurl could not make a request");
        return false;
    }
    setOption(CURLOPT_PRIVATE, static_cast<void *>(this));
    setOption(CURLOPT_URL, m_spec.url.toEncoded(QUrl::RemoveFragment).constData());
    setOption(CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Our own loop, our own threads: libcurl leaves the process's signals alone.
    setOption(CURLOPT_NOSIGNAL, 1L);
    setOption(CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, but never from https to anything less.
    const bool secure = m_spec.url.scheme() == u"https";
    setOption(CURLOPT_FOLLOWLOCATION, 1L);
    setOption(CURLOPT_MAXREDIRS, HttpLimits::MostRedirects);
    setOption(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    setOption(CURLOPT_USERAGENT, kUserAgent);
    // The body comes as the server sent it: a text answer is decoded by its
    // AnswerBody, which holds the stream to its end, and bytes are stored as
    // they come, so they are asked for uncompressed.
    setOption(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    setOption(CURLOPT_ACCEPT_ENCODING, m_spec.kind == AnswerKind::Text ? "gzip, deflate" : "identity");
    setOption(CURLOPT_BUFFERSIZE, long(HttpLimits::ReadBufferSize));
    setOption(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    setOption(CURLOPT_HEADERDATA, static_cast<void *>(this));
    setOption(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    setOption(CURLOPT_WRITEDATA, static_cast<void *>(this));
    // Cookies live in memory, shared by every request of the process.
    setOption(CURLOPT_COOKIEFILE, "");
    setOption(CURLOPT_SHARE, m_multi.share());
    if (!m_spec.trustedAuthorities.isEmpty()) {
        // In place of the system's: the bundle and the folder libcurl was
        // built to read are not read at all.
        curl_blob authorities{const_cast<char *>(m_spec.trustedAuthorities.constData()),
                              size_t(m_spec.trustedAuthorities.size()), CURL_BLOB_COPY};
        setOption(CURLOPT_CAINFO, static_cast<const char *>(nullptr));
        setOption(CURLOPT_CAPATH, static_cast<const char *>(nullptr));
        setOption(CURLOPT_CAINFO_BLOB, &authorities);
    }
    return m_setupFailure.isEmpty();
}

size_t Transfer::onHeader(char *data, size_t size, size_t count, void *transfer)
{
    const size_t bytes = size * count;
    return static_cast<Transfer *>(transfer)->takeHeaderLine(QByteArrayView(data, qsizetype(bytes)))
               ? bytes
               : CURL_WRITEFUNC_ERROR;
}

size_t Transfer::onBody(char *data, size_t size, size_t count, void *transfer)
{
    const size_t bytes = size * count;
    return static_cast<Transfer *>(transfer)->takeBody(QByteArrayView(data, qsizetype(bytes))) ? bytes
                                                                                                : CURL_WRITEFUNC_ERROR;
}

void Transfer::noteArrival(qint64 bytes)
{
    m_arrived += bytes;
    m_lastArrivalMs = m_started.elapsed();
    if (m_firstArrivalMs < 0)
        m_firstArrivalMs = m_lastArrivalMs;
}

long Transfer::redirects() const
{
    return infoLong(m_easy, CURLINFO_REDIRECT_COUNT);
}

bool Transfer::takeHeaderLine(QByteArrayView line)
{
    noteArrival(line.size());
    // After the final answer's head, the lines are its trailers, unless a
    // redirect was followed: then a new answer's head begins.
    if (m_headPlace == HeadPlace::AfterFinalHead && redirects() != m_redirectsAtHeadEnd)
        m_headPlace = HeadPlace::StatusLine;
    const bool blank = line == "\r\n" || line == "\n";
    if (m_headPlace == HeadPlace::StatusLine) {
        // Only the first line of a head is a status line, whatever the
        // later ones begin with.
        beginHead();
    } else if (blank) {
        // The end of a head: an interim answer's is followed by another head.
        if (m_headPlace == HeadPlace::Head) {
            const bool final = infoLong(m_easy, CURLINFO_RESPONSE_CODE) >= 200;
            m_headPlace = final ? HeadPlace::AfterFinalHead : HeadPlace::StatusLine;
            m_redirectsAtHeadEnd = redirects();
        }
    } else {
        ++m_headerLines;
        // A trailer comes after the body: the body's length was settled by then.
        if (m_headPlace == HeadPlace::Head && !agreesWithAnnouncedLength(line)) {
            m_ending = TransferEnding::ConflictingLengths;
            return false;
        }
    }
    m_headerBytes += line.size();
    if (m_headerLines > HttpLimits::HeaderCountLimit || m_headerBytes > HttpLimits::HeaderLimit) {
        m_ending = TransferEnding::HeadersTooLarge;
        return false;
    }
    return true;
}

void Transfer::beginHead()
{
    // A followed redirect's request starts anew; interim answers count with
    // the answer they precede.
    if (m_redirectsAtHeadEnd != redirects())
        m_headerBytes = 0;
    m_headPlace = HeadPlace::Head;
    m_headerLines = 0;
    m_announcedLength.clear();
}

// An answer may repeat its Content-Length (in more lines, or as a list in
// one), but only with the same value: lengths that differ leave the end of
// the body unknown, and libcurl would take the last one for it.
bool Transfer::agreesWithAnnouncedLength(QByteArrayView line)
{
    constexpr QByteArrayView name = "content-length:";
    if (line.size() < name.size() || qstrnicmp(line.data(), name.data(), size_t(name.size())) != 0)
        return true;
    for (const QByteArray &value : line.sliced(name.size()).toByteArray().split(',')) {
        const QByteArray length = value.trimmed();
        if (m_announcedLength.isEmpty())
            m_announcedLength = length;
        else if (length != m_announcedLength)
            return false;
    }
    return true;
}

void Transfer::beginBody()
{
    m_bodyBegun = true;
    // libcurl undoes chunked; any other transfer coding it would pass on as
    // it came, and none is asked for.
    const QByteArray codings = headerOfFinalAnswer(m_easy, "Transfer-Encoding").trimmed();
    if (!codings.isEmpty() && codings.toLower() != "chunked") {
        m_ending = TransferEnding::UnaskedTransferCoding;
        return;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    m_ending = m_body.begin(infoLong(m_easy, CURLINFO_RESPONSE_CODE),
                            headerOfFinalAnswer(m_easy, "Content-Encoding"), qint64(announced));
}

bool Transfer::takeBody(QByteArrayView bytes)
{
    noteArrival(bytes.size());
    if (!m_bodyBegun)
        beginBody();
    if (m_ending == TransferEnding::None)
        m_ending = m_body.take(bytes);
    return m_ending == TransferEnding::None;
}

void Transfer::lookForSilence()
{
    const qint64 timeoutMs = spec().timeout().count();
    // What came while the event loop was busy counts.
    m_multi.takeWaitingInput();
    if (m_done)
        return;
    const qint64 silentMs = m_started.elapsed() - m_lastArrivalMs;
    if (silentMs >= timeoutMs)
        end(TransferEnding::NothingArrived);
    else
        m_silence.start(int(qMin<qint64>(timeoutMs - silentMs, INT_MAX)));
}

void Transfer::judgeSpeed()
{
    m_multi.takeWaitingInput();
    if (m_done)
        return;
    m_arrivedAtTicks.push_back(m_arrived);
    if (m_arrivedAtTicks.size() <= size_t(HttpLimits::LowSpeedTicks))
        return;
    m_arrivedAtTicks.pop_front();
    // The oldest tick kept is a window ago: judged once the answer has been
    // arriving for all of it.
    const qint64 windowMs = spec().lowSpeedWindow().count();
    if (m_firstArrivalMs < 0 || m_started.elapsed() - m_firstArrivalMs < windowMs)
        return;
    const qint64 inWindow = m_arrivedAtTicks.back() - m_arrivedAtTicks.front();
    if (inWindow < HttpLimits::LowSpeedBytesPerUnit * spec().lowSpeedWindowUnits)
        end(TransferEnding::TooSlow);
}

void Transfer::end(TransferEnding why)
{
    if (m_ending == TransferEnding::None)
        m_ending = why;
    if (m_done)
        return;
    stopClocks();
    m_multi.remove(*this);
    m_done = true;
    emit done();
}

void Transfer::finish(CURLcode result)
{
    stopClocks();
    // An error answer's body stopped where it was no longer wanted: the
    // answer is complete as far as anybody reads it.
    if (m_ending == TransferEnding::ErrorBodyRead && result == CURLE_WRITE_ERROR)
        result = CURLE_OK;
    m_result = result;
    if (result == CURLE_OK && m_ending == TransferEnding::None) {
        if (!m_bodyBegun)
            beginBody(); // an answer without a body
        if (m_ending == TransferEnding::None)
            m_ending = m_body.finish();
    }
    if (!failed())
        m_multi.noteAnswered(m_startedAs, m_started.elapsed());
    m_done = true;
    emit done();
}

qint64 Transfer::copyBodyTo(QIODevice &sink)
{
    qint64 copied = 0;
    const TransferEnding refused = m_body.copyTo(sink, copied);
    if (refused != TransferEnding::None && m_ending == TransferEnding::None)
        m_ending = refused;
    return copied;
}

QString Transfer::curlError() const
{
    return QString::fromLocal8Bit(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(m_result));
}

long Transfer::status() const
{
    return infoLong(m_easy, CURLINFO_RESPONSE_CODE);
}

QByteArray Transfer::contentType() const
{
    const char *type = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_TYPE, &type);
    return QByteArray(type);
}

bool Transfer::connectionRefused() const
{
    return m_result == CURLE_COULDNT_CONNECT && infoLong(m_easy, CURLINFO_OS_ERRNO) == ECONNREFUSED;
}

bool Transfer::connectionLost() const
{
    switch (m_result) {
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // A proxy that refused its tunnel has closed nothing of the answer.
        return infoLong(m_easy, CURLINFO_HTTP_CONNECTCODE) < 300;
    default:
        return false;
    }
}

QString Transfer::refusedRedirect() const
{
    if (m_result != CURLE_UNSUPPORTED_PROTOCOL || infoLong(m_easy, CURLINFO_REDIRECT_COUNT) == 0)
        return {};
    const char *target = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &target);
    return QString::fromUtf8(target);
}
