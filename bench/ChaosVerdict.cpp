#include "ChaosVerdict.h"

#include "Garbage.h"
#include "Latin1Body.h"
#include "RequestTarget.h"
#include "SyntheticDataSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>


namespace {

using Answers = QList<const ChaosFault *>; // the faults of one target's requests in order; null: none

const QString kNotFinished = QStringLiteral("vellora-import: the import did not finish; nothing was written.");

// A request the server never answered: its client left first (its time-out,
// or the one of two requests for an answer fetched ahead, made when the
// first seemed swallowed, that ended last). It gave the client nothing, as
// a silent answer does.
const ChaosFault kUnanswered{QStringLiteral("unanswered"), QStringLiteral("silent"), Fault::silent()};

QString nameOf(const ChaosFault *fault)
{
    return fault ? fault->name : QStringLiteral("no fault");
}

// The bytes a download keeps of an answer; none when the answer fails it
// (the client tries again) or is a redirect (the next request goes on).
std::optional<QByteArray> bytesKept(const ChaosFault *fault, const QByteArray &normal)
{
    if (!fault)
        return normal;
    switch (fault->fault.kind) {
    case Fault::Kind::Delay:
        return normal;
    case Fault::Kind::InvalidUtf8:
        return Latin1Body::fromUtf8(normal);
    case Fault::Kind::Garbage:
        return Garbage::bytes(fault->fault.size);
    default:
        return std::nullopt;
    }
}

// A text answer that arrives as the server's text: in time, or only its
// encoding spoilt (the generated set's names and titles are ASCII).
bool textWhole(const ChaosFault *fault)
{
    return !fault || fault->fault.kind == Fault::Kind::Delay || fault->fault.kind == Fault::Kind::InvalidUtf8;
}

bool redirects(const ChaosFault *fault)
{
    return fault && fault->fault.kind == Fault::Kind::RedirectLoop;
}

// Every answer of the target whole, but for the redirects on the way.
bool allWhole(const Answers &answers)
{
    if (answers.isEmpty() || !textWhole(answers.last()))
        return false;
    return std::all_of(answers.cbegin(), answers.cend(),
                       [](const ChaosFault *fault) { return textWhole(fault) || redirects(fault); });
}

QJsonArray manifestItems(const QString &out)
{
    QFile file(out + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The favourites in the host's order: collection by collection (in the
// order the favourites first name them), each in the favourites' order.
QList<int> hostOrder(int favorites, int collections)
{
    QList<int> order;
    for (int collection = 0; collection < collections; ++collection) {
        for (int favorite = collection; favorite < favorites; favorite += collections)
            order << favorite;
    }
    return order;
}

// The request targets of a favourite of the generated set.
QString objectTarget(int favorite, int collections)
{
    return QStringLiteral("%1/image/%2.png").arg(SyntheticDataSource::aliasOf(favorite % collections + 1)).arg(favorite);
}

QString thumbnailTarget(int favorite, int collections)
{
    return QStringLiteral("%1/thumbs/%2.png").arg(SyntheticDataSource::aliasOf(favorite % collections + 1)).arg(favorite);
}

QString descriptionTarget(int favorite, int collections)
{
    return QStringLiteral("/cgi-bin/desc.exe?QELPROOT=%1&QELPSHOWHIDE=yes&QELPPTR=%2")
        .arg(SyntheticDataSource::aliasOf(favorite % collections + 1))
        .arg(favorite);
}

QString configurationTarget(int collection)
{
    return SyntheticDataSource::aliasOf(collection) + QStringLiteral("/index/etc/config.txt");
}

// The answers the server gave: a request it left unanswered gave nothing.
Answers answeredOf(const Answers &answers)
{
    Answers answered;
    for (const ChaosFault *fault : answers) {
        if (fault != &kUnanswered)
            answered << fault;
    }
    return answered;
}

bool lastsATimeOut(const ChaosFault *fault)
{
    return fault && (fault->fault.kind == Fault::Kind::Silent || fault->fault.kind == Fault::Kind::SlowBody);
}

class Judge
{
public:
    Judge(const ChaosPlan &plan, int favorites, int collections, const QList<LoggedRequest> &requestLog)
        : m_favorites(favorites), m_collections(collections), m_data(favorites, collections)
    {
        // What each request got: the fault the server drew for its attempt.
        for (const LoggedRequest &request : requestLog) {
            const QString target = RequestTargets::parse(request.target).key();
            const ChaosFault *drawn = plan.faultFor(target, request.attempt);
            const ChaosFault *fault = drawn;
            if (!request.answered) {
                fault = &kUnanswered;
                ++m_verdict.unanswered;
            }
            m_answers[target] << fault;
            m_verdict.answers[target] << nameOf(fault);
            if (lastsATimeOut(fault))
                ++m_verdict.timeOuts;
            if (request.answered && drawn && drawn->fault.kind == Fault::Kind::Delay)
                m_verdict.delayMilliseconds += drawn->fault.milliseconds;
        }
        m_verdict.requests = requestLog.size();
    }

    ChaosVerdict judge(const ImportRun::Result &run, const QString &work, const QString &out)
    {
        // Killed at its guard, a run has hung: what it left says nothing more.
        if (run.killedAtGuard)
            return m_verdict;
        m_verdict.leftovers = leftoversOf(work, out);
        const bool written = QFileInfo::exists(out + QStringLiteral("/manifest.json"));
        if (!written) {
            if (run.secondsAfterInterrupt)
                judgeInterrupted(run, out);
            else
                judgeUnwritten(run, out);
            return m_verdict;
        }
        judgeItems(out);
        const QRegularExpressionMatch announced
            = QRegularExpression(QStringLiteral("(\\d+) objects could not be downloaded")).match(run.output);
        const int missingAnnounced = announced.hasMatch() ? announced.captured(1).toInt() : 0;
        if (missingAnnounced != m_verdict.missing)
            m_verdict.wrong << QStringLiteral("%1 objects announced missing, %2 null in the manifest")
                                   .arg(missingAnnounced)
                                   .arg(m_verdict.missing);
        const int exitCode = m_verdict.missing > 0 ? 3 : 0;
        if (run.exitCode != exitCode)
            m_verdict.wrong << QStringLiteral("exit status %1 where the manifest says %2").arg(run.exitCode).arg(exitCode);
        return m_verdict;
    }

private:
    Answers answersOf(const QString &target) const { return m_answers.value(target); }

    // Stopped by SIGINT or SIGTERM before it had written: nothing at all,
    // and the exit status of an interrupted run. (A signal that comes before
    // the program has set up its handling ends it as signals do.)
    void judgeInterrupted(const ImportRun::Result &run, const QString &out)
    {
        if (QFileInfo::exists(out))
            m_verdict.wrong << QStringLiteral("an output folder without manifest.json");
        const bool killed = run.exitCode == -1 && (run.signal == SIGINT || run.signal == SIGTERM);
        if (run.exitCode != 1 && !killed)
            m_verdict.wrong << QStringLiteral("exit status %1 (signal %2) after an interrupt").arg(run.exitCode).arg(run.signal);
    }

    void judgeUnwritten(const ImportRun::Result &run, const QString &out)
    {
        if (QFileInfo::exists(out))
            m_verdict.wrong << QStringLiteral("an output folder without manifest.json");
        if (run.exitCode != 1)
            m_verdict.wrong << QStringLiteral("exit status %1 where nothing was written").arg(run.exitCode);
        if (run.messages.value(run.messages.size() - 1) != kNotFinished)
            m_verdict.wrong << QStringLiteral("nothing written, and not said so");
        // Only a favourites page or a catalogue that was not answered whole
        // ends the import before anything is written.
        Answers runWide = answersOf(QStringLiteral("/cgi-bin/getfavorites.exe"));
        runWide += answersOf(QStringLiteral("/catalog.txt"));
        const bool failed = std::any_of(runWide.cbegin(), runWide.cend(), [](const ChaosFault *fault) {
            return !textWhole(fault) && !redirects(fault);
        });
        if (!failed)
            m_verdict.lost << QStringLiteral("all %1 items: nothing written, though the favourites page and the "
                                             "catalogue were answered whole")
                                  .arg(m_favorites);
    }

    void judgeItems(const QString &out)
    {
        const QJsonArray items = manifestItems(out);
        const QList<int> order = hostOrder(m_favorites, m_collections);
        if (items.size() != order.size())
            m_verdict.lost << QStringLiteral("%1 items in the manifest of %2 favourites").arg(items.size()).arg(order.size());
        for (qsizetype j = 0; j < qMin(items.size(), order.size()); ++j)
            judgeItem(items.at(j).toObject(), order.at(j), out);
    }

    void judgeItem(const QJsonObject &item, int favorite, const QString &out)
    {
        const int collection = favorite % m_collections + 1;
        const QString name = QStringLiteral("item %1").arg(favorite);
        if (item.value(QStringLiteral("collection")).toString() != QStringLiteral("Synthetic Collection %1").arg(collection))
            m_verdict.wrong << name + QStringLiteral(": in collection \"%1\"").arg(item.value(QStringLiteral("collection")).toString());

        const QString objectPath = objectTarget(favorite, m_collections);
        const Answers object = answersOf(objectPath);
        const QJsonValue file = item.value(QStringLiteral("file"));
        if (file.isNull()) {
            ++m_verdict.missing;
            const QByteArray normal = m_data.file(objectPath).value_or(QByteArray());
            for (qsizetype k = 0; k < object.size(); ++k) {
                if (bytesKept(object.at(k), normal)) {
                    m_verdict.lost << name + QStringLiteral(": no object, though answer %1 of %2 (%3) was one to keep")
                                                 .arg(k + 1)
                                                 .arg(object.size())
                                                 .arg(nameOf(object.at(k)));
                    break;
                }
            }
            if (object.isEmpty())
                m_verdict.lost << name + QStringLiteral(": no object, and it was never asked for");
        } else {
            ++m_verdict.written;
            // The answer a download keeps ends it: the last one, or, of two
            // requests made for one answer fetched ahead that seemed
            // swallowed, the one that ended first.
            const QByteArray normal = m_data.file(objectPath).value_or(QByteArray());
            QList<QByteArray> kept;
            for (const ChaosFault *fault : object) {
                if (const std::optional<QByteArray> bytes = bytesKept(fault, normal))
                    kept << *bytes;
            }
            const QString answers = object.isEmpty() ? QStringLiteral("never asked")
                                                     : m_verdict.answers.value(objectPath).join(QStringLiteral(", "));
            const QByteArray bytes = bytesOf(out + u'/' + file.toString());
            if (kept.isEmpty())
                m_verdict.wrong << name + QStringLiteral(": written, though none of its answers (%1) was one to keep").arg(answers);
            else if (!kept.contains(bytes))
                m_verdict.wrong << name + QStringLiteral(": %1 bytes that are those of none of its answers (%2)")
                                              .arg(bytes.size())
                                              .arg(answers);
        }

        const QString title = item.value(QStringLiteral("title")).toString();
        const QString ownTitle = QStringLiteral("Synthetic item %1").arg(favorite);
        const Answers description = answeredOf(answersOf(descriptionTarget(favorite, m_collections)));
        const bool titleDue = !description.isEmpty() && textWhole(description.last())
                              && allWhole(answersOf(configurationTarget(collection)));
        if (!title.isEmpty() && title != ownTitle)
            m_verdict.wrong << name + QStringLiteral(": the title \"%1\"").arg(title);
        else if (title.isEmpty() && titleDue)
            m_verdict.lost << name + QStringLiteral(": no title, though its description (%1) and configuration came whole")
                                         .arg(nameOf(description.last()));
    }

    int m_favorites;
    int m_collections;
    SyntheticDataSource m_data;
    QHash<QString, Answers> m_answers;
    ChaosVerdict m_verdict;
};

} // namespace

ChaosVerdict ChaosVerdict::judge(const ChaosPlan &plan, int favorites, int collections, const ImportRun::Result &run,
                                 const QString &work, const QString &out, const QList<LoggedRequest> &requestLog)
{
    return Judge(plan, favorites, collections, requestLog).judge(run, work, out);
}

int plannedTimeOuts(const ChaosPlan &plan, int favorites, int collections)
{
    // Retries: downloads and descriptions are tried four times.
    constexpr int attempts = 4;
    QStringList targets{QStringLiteral("/cgi-bin/getfavorites.exe")};
    for (int collection = 1; collection <= qMin(collections, favorites); ++collection)
        targets << configurationTarget(collection);
    for (int favorite = 0; favorite < favorites; ++favorite)
        targets << descriptionTarget(favorite, collections) << thumbnailTarget(favorite, collections)
                << objectTarget(favorite, collections);
    int timeOuts = 0;
    for (const QString &target : std::as_const(targets)) {
        for (int asked = 1; asked <= attempts; ++asked) {
            const ChaosFault *fault = plan.faultFor(target, asked);
            timeOuts += lastsATimeOut(fault) ? 1 : 0;
            if (!fault || bytesKept(fault, {}))
                break;
        }
    }
    return timeOuts;
}

QStringList leftoversOf(const QString &work, const QString &out)
{
    const QString temporary = ImportRun::temporaryDirectoryOf(work);
    const QString userFolder = ImportRun::userFolderOf(work);
    QStringList kept{QFileInfo(out).fileName(), QFileInfo(temporary).fileName(), QStringLiteral("settings")};
    QStringList left;
    for (const QString &entry : entriesOf(work)) {
        if (!kept.contains(entry))
            left << entry;
    }
    for (const QString &entry : entriesOf(temporary)) {
        if (entry != QFileInfo(userFolder).fileName())
            left << QFileInfo(temporary).fileName() + u'/' + entry;
    }
    for (const QString &entry : entriesOf(userFolder))
        left << QFileInfo(temporary).fileName() + u'/' + QFileInfo(userFolder).fileName() + u'/' + entry;
    return left;
}
