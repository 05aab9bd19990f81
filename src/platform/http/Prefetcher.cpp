#include "platform/http/Prefetcher.h"

#include "platform/http/Transfer.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {

// A server that says so, or that takes no more connections: it refuses
// them, or drops them before it answers.
bool meansBackOff(const Transfer &transfer)
{
    const long status = transfer.status();
    return transfer.connectionRefused() || (transfer.connectionLost() && status == 0) || status == 503;
}

} // namespace

Prefetcher::Prefetcher(CurlMulti &multi, const FetchSettings &settings)
    : m_multi(multi)
    , m_settings(settings)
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

void Prefetcher::start(const QList<Step> &plan, const QString &folder)
{
    dropAll();
    if (!m_enabled || plan.isEmpty())
        return;
    m_folder = folder;
    int barriers = 0;
    for (const Step &step : plan) {
        Entry entry;
        entry.step = step;
        entry.barriersBefore = barriers;
        if (step.barrier)
            ++barriers;
        ++m_planned[step.address];
        m_plan.push_back(std::move(entry));
    }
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
    for (Entry &entry : m_plan) {
        if (entry.transfer)
            abandon(std::move(entry.transfer));
    }
    m_plan.clear();
    m_planned.clear();
    m_files.reset();
    m_filesUnusable = false;
    m_barriersPassed = 0;
    m_furthestAhead = 0;
    m_backedOff = false;
}

void Prefetcher::abandon(std::unique_ptr<Transfer> transfer)
{
    // A request under way is counted off now; it goes, off the network and
    // with its file, when `transfer` does.
    if (!transfer->isDone()) {
        QObject::disconnect(transfer.get(), &Transfer::done, nullptr, nullptr);
        --m_inFlight;
    }
}

std::unique_ptr<Transfer> Prefetcher::take(const QString &address, const FetchSpec &wanted)
{
    const auto planned = m_planned.find(address);
    if (planned == m_planned.end())
        return nullptr;
    for (auto entry = m_plan.begin(); entry != m_plan.end(); ++entry) {
        if (entry->step.address != address || entry->step.answer != wanted.kind)
            continue;
        std::unique_ptr<Transfer> ahead = std::move(entry->transfer);
        m_reached = qMax(m_reached, entry->step.favourite);
        m_plan.erase(entry);
        if (--planned.value() == 0)
            m_planned.erase(planned);
        // Fetched otherwise than the fetch asks for it now (another time-out,
        // another text limit): the fetch asks the server itself.
        if (ahead && !ahead->spec().madeAlike(wanted))
            abandon(std::move(ahead));
        // A request under way is the fetch's own from now on: it takes the
        // connection kept for the fetch, and frees one for the plan.
        if (ahead && !ahead->isDone()) {
            --m_inFlight;
            Transfer *taken = ahead.get();
            QObject::disconnect(taken, &Transfer::done, nullptr, nullptr);
            QObject::connect(taken, &Transfer::done, taken, [this, taken] { noteBackOff(*taken); });
            taken->body().keepInMemory();
        }
        startMore();
        return ahead;
    }
    return nullptr;
}

std::unique_ptr<Transfer> Prefetcher::askAgain(const FetchSpec &spec)
{
    if (spec.kind == AnswerKind::Text)
        return std::make_unique<Transfer>(m_multi, spec, nullptr);
    return intoFile(spec);
}

std::unique_ptr<Transfer> Prefetcher::intoFile(const FetchSpec &spec)
{
    std::unique_ptr<QTemporaryFile> file = newFile();
    if (!file)
        return nullptr;
    auto transfer = std::make_unique<Transfer>(m_multi, spec, file.get());
    transfer->keep(std::move(file));
    return transfer;
}

void Prefetcher::startMore()
{
    // One connection is always left for a fetch that asks the server itself.
    const int most = m_connections - 1;
    if (!m_enabled || m_backedOff)
        return;
    for (Entry &entry : m_plan) {
        if (m_inFlight >= most)
            return;
        // The plan's order is kept: nothing starts past a step that must wait.
        if (entry.step.favourite > m_reached + m_window || entry.barriersBefore > m_barriersPassed)
            return;
        if (entry.transfer || entry.unusable)
            continue;
        if (!launch(entry))
            entry.unusable = true;
    }
}

bool Prefetcher::launch(Entry &entry)
{
    const QUrl url = fetchableUrl(entry.step.address);
    if (url.isEmpty())
        return false; // the fetch will fail at once without a request
    const FetchSpec spec = m_settings.specFor(url, entry.step.answer, entry.step.timeoutUnits);
    if (spec.kind == AnswerKind::Bytes) {
        // Bytes wait in a file from the first; text only beyond a few KiB.
        entry.transfer = intoFile(spec);
        if (!entry.transfer)
            return false;
    } else {
        if (!filesUsable())
            return false;
        entry.transfer = std::make_unique<Transfer>(m_multi, spec, nullptr, [this] { return newFile(); });
    }
    // One libcurl would not start is left to the fetch, which says why.
    if (entry.transfer->isDone()) {
        entry.transfer.reset();
        return false;
    }
    Transfer *transfer = entry.transfer.get();
    QObject::connect(transfer, &Transfer::done, transfer, [this, transfer] { finished(*transfer); });
    ++m_inFlight;
    m_furthestAhead = qMax(m_furthestAhead, entry.step.favourite - m_reached);
    return true;
}

void Prefetcher::finished(const Transfer &transfer)
{
    noteBackOff(transfer);
    --m_inFlight;
    startMore();
}

void Prefetcher::noteBackOff(const Transfer &transfer)
{
    if (meansBackOff(transfer))
        m_backedOff = true;
}

bool Prefetcher::filesUsable()
{
    if (m_filesUnusable)
        return false;
    if (!m_files) {
        if (!m_folder.isEmpty())
            m_files = std::make_unique<QTemporaryDir>(m_folder + QStringLiteral("/ahead-XXXXXX"));
        if (!m_files || !m_files->isValid()) {
            m_files.reset();
            m_filesUnusable = true;
            return false;
        }
    }
    return true;
}

std::unique_ptr<QTemporaryFile> Prefetcher::newFile()
{
    if (!filesUsable())
        return nullptr;
    auto file = std::make_unique<QTemporaryFile>(m_files->filePath(QStringLiteral("XXXXXX")));
    if (!file->open())
        return nullptr;
    return file;
}
