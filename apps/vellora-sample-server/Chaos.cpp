#include "Chaos.h"

#include <QByteArray>
#include <QStringList>

namespace {

// How late the slow answer comes: ten times a loopback answer, and in time
// for every time-out of a client whose time unit is 5 ms or more (its
// shortest time-out is 10 units).
constexpr int kSlowMs = 20;
// The noise of the garbage answer.
constexpr qint64 kGarbageBytes = 2048;

// FNV-1a over the bytes, then SplitMix64's finaliser, so that neighbouring
// inputs (one count apart) land far apart. Fixed here, never Qt's seeded
// hash: the same request must draw the same fault in every process.
quint64 hashOf(const QByteArray &bytes)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        hash ^= quint64(static_cast<unsigned char>(byte));
        hash *= 0x100000001b3ull;
    }
    return hash;
}

quint64 mixed(quint64 value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

ChaosFault named(const QString &name, const QString &text)
{
    return {name, text, Fault::fromText(text).value()};
}

} // namespace

std::optional<ChaosPlan> ChaosPlan::fromText(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool seedOk = false;
    bool rateOk = false;
    ChaosPlan plan;
    plan.seed = text.left(colon).toULongLong(&seedOk);
    plan.rate = text.mid(colon + 1).toDouble(&rateOk);
    if (!seedOk || !rateOk || !(plan.rate >= 0 && plan.rate <= 1))
        return std::nullopt;
    return plan;
}

const ChaosFault *ChaosPlan::faultFor(const QString &target, qint64 attempt) const
{
    // The requests every run starts with, and without which a client asks
    // for nothing else: a run whose first request fails tests nothing more.
    static const QStringList spared{QStringLiteral("/cgi-bin/getfavorites.exe"), QStringLiteral("/catalog.txt")};
    if (spared.contains(target))
        return nullptr;
    const quint64 hash = mixed(hashOf(QByteArray::number(seed) + '\n' + target.toUtf8() + '\n'
                                      + QByteArray::number(attempt)));
    // The top 53 bits as a fraction from 0 to 1, the precision of a double.
    const double draw = double(hash >> 11) / double(1ull << 53);
    if (draw >= rate)
        return nullptr;
    const QList<ChaosFault> &faults = Chaos::faults();
    return &faults.at(qsizetype(mixed(hash) % quint64(faults.size())));
}

namespace Chaos {

const QList<ChaosFault> &faults()
{
    static const QList<ChaosFault> all{
        named(QStringLiteral("refused"), QStringLiteral("reset")),
        named(QStringLiteral("reset mid-body"), QStringLiteral("reset-mid-body")),
        named(QStringLiteral("404"), QStringLiteral("status:404")),
        named(QStringLiteral("500"), QStringLiteral("status:500")),
        named(QStringLiteral("503"), QStringLiteral("status:503")),
        named(QStringLiteral("empty"), QStringLiteral("empty")),
        named(QStringLiteral("silent"), QStringLiteral("silent")),
        named(QStringLiteral("endless trickle"), QStringLiteral("slow-body")),
        named(QStringLiteral("cut short"), QStringLiteral("close-mid-body")),
        named(QStringLiteral("garbage"), QStringLiteral("garbage:%1").arg(kGarbageBytes)),
        named(QStringLiteral("invalid UTF-8"), QStringLiteral("invalid-utf8")),
        named(QStringLiteral("corrupt gzip"), QStringLiteral("gzip:bad-checksum")),
        named(QStringLiteral("slow"), QStringLiteral("delay:%1").arg(kSlowMs)),
        named(QStringLiteral("redirect loop"), QStringLiteral("redirect-loop")),
    };
    return all;
}

} // namespace Chaos

qint64 ChaosDraws::attemptOf(const QString &target) const
{
    return m_answered.value(target) + 1;
}

const ChaosFault *ChaosDraws::faultOf(const QString &target) const
{
    return m_plan.faultFor(target, attemptOf(target));
}

void ChaosDraws::noteAnswered(const QString &target)
{
    ++m_answered[target];
}
