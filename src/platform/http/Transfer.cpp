#include "platform/http/Transfer.h"

#include "platform/http/CurlMulti.h"
#include "platform/http/HttpLimits.h"

#include <QIODevice>

#include <cerrno>
#include <climits>

namespace {

template<typename Value>
void setOption(CURL *easy, CURLoption option, Value value)
{
    curl_easy_setopt(easy, option, value);
}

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
    , m_body(spec.kind, spec.textLimit, sink, std::move(spill))
{
    configure();
    m_started.start();
    if (const std::optional<qint64> slow = m_multi.slowAfterMs())
        closeConnectionIfSlowerThan(*slow);
    m_startedAs = m_multi.add(*this);
    m_attached = true;
    // A silent server is caught at the end of the first stretch of the
    // time-out in which nothing arrived; one that trickles bytes at the end
    // of the first stretch in which something, but less than the least,
    // arrived. A slow but steady one goes on however long it takes.
    const qint64 stretchMs = qMin<qint64>(spec.timeout().count(), INT_MAX);
    if (stretchMs > 0) {
        m_stretch.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_stretch, &QTimer::timeout, [this] { endStretch(); });
        m_stretch.start(int(stretchMs));
    }
}

void Transfer::closeConnectionIfSlowerThan(qint64 ms)
{
    m_slow.setSingleShot(true);
    QObject::connect(&m_slow, &QTimer::timeout, [this] {
        // Read by libcurl only as the transfer ends.
        if (!m_done)
            setOption(m_easy, CURLOPT_FORBID_REUSE, 1L);
    });
    m_slow.start(int(qMin<qint64>(ms, INT_MAX)));
}

Transfer::~Transfer()
{
    if (m_attached)
        m_multi.remove(*this);
    curl_easy_cleanup(m_easy);
}

void Transfer::configure()
{
    setOption(m_easy, CURLOPT_PRIVATE, static_cast<void *>(this));
    setOption(m_easy, CURLOPT_URL, m_spec.url.toEncoded(QUrl::RemoveFragment).constData());
    setOption(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Our own loop, our own threads: libcurl leaves the process's signals alone.
    setOption(m_easy, CURLOPT_NOSIGNAL, 1L);
    setOption(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, but never from https to anything less.
    const bool secure = m_spec.url.scheme() == u"https";
    setOption(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(m_easy, CURLOPT_MAXREDIRS, HttpLimits::MostRedirects);
    setOption(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    setOption(m_easy, CURLOPT_USERAGENT, kUserAgent);
    // The body comes as the server sent it: a text answer is decoded by its
    // AnswerBody, which holds the stream to its end, and bytes are stored as
    // they come, so they are asked for uncompressed.
    setOption(m_easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    setOption(m_easy, CURLOPT_ACCEPT_ENCODING, m_spec.kind == AnswerKind::Text ? "gzip, deflate" : "identity");
    setOption(m_easy, CURLOPT_BUFFERSIZE, long(HttpLimits::ReadBufferSize));
    setOption(m_easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    setOption(m_easy, CURLOPT_HEADERDATA, static_cast<void *>(this));
    setOption(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    setOption(m_easy, CURLOPT_WRITEDATA, static_cast<void *>(this));
    // Cookies live in memory, shared by every request of the process.
    setOption(m_easy, CURLOPT_COOKIEFILE, "");
    setOption(m_easy, CURLOPT_SHARE, m_multi.share());
    if (!m_spec.trustedAuthorities.isEmpty()) {
        curl_blob authorities{const_cast<char *>(m_spec.trustedAuthorities.constData()),
                              size_t(m_spec.trustedAuthorities.size()), CURL_BLOB_COPY};
        setOption(m_easy, CURLOPT_CAINFO_BLOB, &authorities);
    }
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

bool Transfer::takeHeaderLine(QByteArrayView line)
{
    m_arrived += line.size();
    if (line == "\r\n" || line == "\n") {
        // The end of an answer's head: an interim answer's, or a redirect's,
        // or the final one's.
        m_answerHeadEnded = infoLong(m_easy, CURLINFO_RESPONSE_CODE) >= 200;
        return true;
    }
    if (line.startsWith("HTTP/")) {
        // A followed redirect's request starts anew; interim answers count
        // with the answer they precede.
        if (m_answerHeadEnded)
            m_headerBytes = 0;
        m_answerHeadEnded = false;
        m_headerLines = 0;
        m_announcedLength.clear();
    } else {
        ++m_headerLines;
        if (!agreesWithAnnouncedLength(line)) {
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
    curl_off_t announced = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    m_ending = m_body.begin(infoLong(m_easy, CURLINFO_RESPONSE_CODE),
                            headerOfFinalAnswer(m_easy, "Content-Encoding"), qint64(announced));
}

bool Transfer::takeBody(QByteArrayView bytes)
{
    m_arrived += bytes.size();
    if (!m_bodyBegun)
        beginBody();
    if (m_ending == TransferEnding::None)
        m_ending = m_body.take(bytes);
    return m_ending == TransferEnding::None;
}

void Transfer::endStretch()
{
    const qint64 inStretch = m_arrived - m_arrivedBeforeStretch;
    m_arrivedBeforeStretch = m_arrived;
    if (inStretch == 0)
        end(TransferEnding::NothingArrived);
    else if (inStretch < HttpLimits::LowSpeedBytes)
        end(TransferEnding::TooSlow);
}

void Transfer::end(TransferEnding why)
{
    if (m_ending == TransferEnding::None)
        m_ending = why;
    if (m_done)
        return;
    m_stretch.stop();
    m_slow.stop();
    if (m_attached) {
        m_attached = false;
        m_multi.remove(*this);
    }
    m_done = true;
    if (onDone)
        onDone();
}

void Transfer::finish(CURLcode result)
{
    m_attached = false;
    m_stretch.stop();
    m_slow.stop();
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
    if (onDone)
        onDone();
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
