/*
 * Runs the fetch-ahead plan: start() turns the steps into entries that remember the barriers
 * before them, and startMore() launches entries in plan order within the connection, window and
 * barrier limits. Each launched entry owns an Ahead whose reply writes into a temporary file of
 * the plan's folder. take() hands an entry's Ahead to the component's fetch and moves the reached
 * favourite on, which may start more. m_inFlight counts requests until they finish or their Ahead
 * is destroyed, and reaching zero emits settled, which backOffAndSettle() waits for.
 */
#include "platform/Prefetcher.h"

#include "platform/Inet.h"
#include "platform/WorkingFolder.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <climits>

namespace {

// A server that says so, or that takes no more connections: it refuses
// them, or drops them before it answers.
bool meansBackOff(const QNetworkReply &reply)
{
    // A refused connection backs off, a closed one only when no status arrived, so a server that
    // answered and then closed does not, and any 503 does.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return reply.error() == QNetworkReply::ConnectionRefusedError
        || (reply.error() == QNetworkReply::RemoteHostClosedError && !status.isValid()) || status.toInt() == 503;
}

} // namespace

Prefetcher::Ahead::~Ahead()
{
    // Deleting the context cuts the finished() connection, so the abort cannot run finished() on
    // an Ahead that is being destroyed.
    context.reset(); // no handler of ours runs for the abort below
    if (request.reply && !request.reply->isFinished())
        request.reply->abort();
    // done is set by finished(), which has already counted the request off; this catches the ones
    // abandoned in flight.
    if (!done && owner)
        owner->countOff();
}

Prefetcher::Prefetcher(Inet &inet)
    : m_inet(inet)
{
}

Prefetcher::~Prefetcher()
{
    dropAll();
}

void Prefetcher::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        dropAll();
}

void Prefetcher::start(const QList<Step> &plan)
{
    // The old plan goes first, so a disabled prefetcher or an empty plan leaves nothing behind.
    dropAll();
    if (!m_enabled || plan.isEmpty())
        return;
    int barriers = 0;
    for (const Step &step : plan) {
        Entry entry;
        entry.step = step;
        // Barriers strictly before the step are counted, so a barrier step itself may start at
        // once: steps A, B (barrier), C get 0, 0 and 1.
        entry.barriersBefore = barriers;
        if (step.barrier)
            ++barriers;
        // Repeated addresses are counted, so take() drops the address only with its last step.
        ++m_planned[step.address];
        m_plan.push_back(std::move(entry));
    }
    // The window starts counting at the first step's favourite.
    m_reached = plan.constFirst().favourite;
    startMore();
}

void Prefetcher::passBarrier()
{
    ++m_barriersPassed;
    startMore();
}

void Prefetcher::dropAll()
{
    // Qt tidies up after an abandoned request as after a failed one.
    if (m_inFlight > 0)
        m_inet.m_failedRequests = true;
    // Destroying the entries destroys their Aheads, which abort unfinished replies and count each
    // off, so m_inFlight needs no reset.
    m_plan.clear(); // abandons what is in flight
    m_planned.clear();
    m_files.reset();
    m_filesUnusable = false;
    m_barriersPassed = 0;
    m_furthestAhead = 0;
    m_backedOff = false;
}

std::unique_ptr<Prefetcher::Ahead> Prefetcher::take(const QString &address, Answer answer)
{
    const auto planned = m_planned.find(address);
    if (planned == m_planned.end())
        return nullptr;
    // Only a step with both the address and the answer kind is taken; a step for the address with
    // the other kind stays planned.
    for (auto entry = m_plan.begin(); entry != m_plan.end(); ++entry) {
        if (entry->step.address != address || entry->step.answer != answer)
            continue;
        std::unique_ptr<Ahead> ahead = std::move(entry->ahead);
        // Never moves back, so taking an earlier step out of order does not pull the window in.
        m_reached = qMax(m_reached, entry->step.favourite);
        m_plan.erase(entry);
        if (--planned.value() == 0)
            m_planned.erase(planned);
        // A later m_reached may let further steps into the window.
        startMore();
        return ahead;
    }
    return nullptr;
}

void Prefetcher::backOffAndSettle()
{
    m_backedOff = true;
    // With nothing in flight no settled signal would come, so there is nothing to wait for.
    if (m_inFlight == 0)
        return;
    QEventLoop loop;
    connect(this, &Prefetcher::settled, &loop, &QEventLoop::quit);
    // The nested loop runs the replies' handlers; with m_backedOff set, finished() starts nothing
    // new, so the last countOff() ends the loop.
    loop.exec();
}

void Prefetcher::startMore()
{
    // One connection is always left for a fetch that asks the server itself.
    const int most = m_connections - 1;
    if (!m_enabled || m_backedOff)
        return;
    // With m_reached 3 and a window of 16, steps up to favourite 19 may start; the first step at
    // 20, or behind an unpassed barrier, ends the scan even when later steps would fit.
    for (Entry &entry : m_plan) {
        if (m_inFlight >= most)
            return;
        // The plan's order is kept: nothing starts past a step that must wait.
        if (entry.step.favourite > m_reached + m_window || entry.barriersBefore > m_barriersPassed)
            return;
        if (entry.ahead || entry.unusable)
            continue;
        // A step that cannot be launched is not tried again, and take() hands back no Ahead for
        // it.
        if (!launch(entry))
            entry.unusable = true;
    }
}

bool Prefetcher::launch(Entry &entry)
{
    const QUrl url = Inet::fetchableUrl(entry.step.address);
    if (url.isEmpty())
        return false; // the fetch will fail at once without a request
    // Without a file nothing is fetched ahead, since answers are never held in memory.
    QTemporaryFile *file = newFile();
    if (!file)
        return false;

    auto ahead = std::make_unique<Ahead>();
    ahead->file.reset(file);
    ahead->context = std::make_unique<QObject>();
    ahead->stretch = std::make_unique<QTimer>();
    InetRequest &request = ahead->request;
    request.url = url;
    request.timeoutUnits = entry.step.timeoutUnits;
    request.textLimit = m_inet.textAnswerLimit();
    const bool bytes = entry.step.answer == Answer::Bytes;
    (bytes ? request.sink : request.spill) = file;
    // The caller's time-out in milliseconds, units times timeUnit(), capped at INT_MAX for the int
    // the timers take.
    const qint64 limitMs = qMin<qint64>(qint64(entry.step.timeoutUnits) * m_inet.timeUnit().count(), INT_MAX);

    QNetworkReply *reply = m_inet.m_manager->get(Inet::networkRequestFor(url, bytes, limitMs));
    Inet::attach(request, reply, *ahead->context, *ahead->stretch, limitMs);
    Ahead *raw = ahead.get();
    // The connection belongs to the context, so it dies with the Ahead.
    connect(reply, &QNetworkReply::finished, ahead->context.get(), [this, raw] { finished(*raw); });
    ahead->owner = this;
    ++m_inFlight;
    // With m_reached 3, a step for favourite 10 records 7.
    m_furthestAhead = qMax(m_furthestAhead, entry.step.favourite - m_reached);
    entry.ahead = std::move(ahead);
    return true;
}

void Prefetcher::finished(Ahead &ahead)
{
    ahead.stretch->stop();
    ahead.request.settle();
    // Marks the request as counted, so ~Ahead does not count it off a second time.
    ahead.done = true;
    if (meansBackOff(*ahead.request.reply))
        m_backedOff = true;
    countOff();
    startMore();
}

void Prefetcher::countOff()
{
    // An abandoned request counts as well: a wait for the last one ends.
    if (--m_inFlight == 0)
        emit settled();
}

QTemporaryFile *Prefetcher::newFile()
{
    // After the folder failed once, no folder is tried again until dropAll().
    if (m_filesUnusable)
        return nullptr;
    if (!m_files) {
        const QString folder = WorkingFolder::instance().path();
        // Without a working folder there is nowhere for files, which also makes the plan's files
        // unusable.
        if (!folder.isEmpty())
            m_files = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/ahead-XXXXXX"));
        if (!m_files || !m_files->isValid()) {
            m_files.reset();
            m_filesUnusable = true;
            return nullptr;
        }
    }
    // The plan's temporary folder holds every file, so resetting m_files in dropAll() takes them
    // all away.
    auto file = std::make_unique<QTemporaryFile>(m_files->filePath(QStringLiteral("XXXXXX")));
    // A file that cannot be opened fails only this step; the folder stays usable.
    if (!file->open())
        return nullptr;
    return file.release();
}
