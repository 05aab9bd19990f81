/*
 * Turns command-line fault text into Fault values and writes the help line of the kinds it
 * accepts. Fault::fromText splits "KIND[:ARG]" at the first colon and finds the kind's row in
 * kCommandLineKinds. It hands that row and the argument to faultOf, which checks the argument
 * against the row's Argument type and fills the matching field. commandLineKinds walks the same
 * two tables, so a new row is both readable and listed in the help. parseFaultOption tries each
 * "=" from the right until the text after it reads as a fault.
 */
#include "Fault.h"

#include <QStringList>

#include <climits>

namespace {

// What follows the ":" of a kind on the command line.
enum class Argument {
    None,         // nothing
    Milliseconds, // a number from 0
    Status,       // a number from 100 to 999
    BytesPerTick, // a number from 1
    Size,         // a byte count from 0
    Location,     // any text but the empty one
    Text,         // any text
    Flaw,         // optional: unasked, cut, close-mid-body, junk, bad-checksum, bomb
};

// The kinds of fault the command line names: the one table that reading a
// fault, the help text and the chaos mode's choice draw from.
struct CommandLineKind
{
    const char *name;
    Fault::Kind kind;
    Argument argument;
    const char *argumentName; // as the help shows it
};

// Rows are searched and listed in this order. "gzip" and "deflate" share Kind::Compressed, and
// faultOf takes the row's own name as the encoding.
const CommandLineKind kCommandLineKinds[] = {
    {"delay", Fault::Kind::Delay, Argument::Milliseconds, "MS"},
    {"empty", Fault::Kind::EmptyBody, Argument::None, nullptr},
    {"status", Fault::Kind::Status, Argument::Status, "CODE"},
    {"close-mid-body", Fault::Kind::CloseMidBody, Argument::None, nullptr},
    {"slow-body", Fault::Kind::SlowBody, Argument::None, nullptr},
    {"paced", Fault::Kind::PacedBody, Argument::BytesPerTick, "BYTES_PER_TICK"},
    {"redirect", Fault::Kind::Redirect, Argument::Location, "LOCATION"},
    {"redirect-loop", Fault::Kind::RedirectLoop, Argument::None, nullptr},
    {"body", Fault::Kind::Body, Argument::Text, "TEXT"},
    {"raw", Fault::Kind::Raw, Argument::Text, "TEXT"},
    {"gzip", Fault::Kind::Compressed, Argument::Flaw, "FLAW"},
    {"deflate", Fault::Kind::Compressed, Argument::Flaw, "FLAW"},
    {"challenge", Fault::Kind::Challenge, Argument::None, nullptr},
    {"early-hints", Fault::Kind::EarlyHints, Argument::None, nullptr},
    {"endless-hints", Fault::Kind::EndlessHints, Argument::None, nullptr},
    {"endless-headers", Fault::Kind::EndlessHeaders, Argument::None, nullptr},
    {"slow-headers", Fault::Kind::SlowHeaders, Argument::None, nullptr},
    {"huge-header", Fault::Kind::HugeHeader, Argument::Size, "BYTES"},
    {"large-headers", Fault::Kind::LargeHeaders, Argument::Size, "BYTES"},
    {"large-body", Fault::Kind::LargeBody, Argument::Size, "BYTES"},
    {"padded", Fault::Kind::Padded, Argument::Size, "BYTES"},
    {"reset", Fault::Kind::Reset, Argument::None, nullptr},
    {"reset-mid-body", Fault::Kind::ResetMidBody, Argument::None, nullptr},
    {"reset-unannounced", Fault::Kind::UnannouncedReset, Argument::None, nullptr},
    {"conflicting-lengths", Fault::Kind::ConflictingLengths, Argument::None, nullptr},
    {"garbage", Fault::Kind::Garbage, Argument::Size, "BYTES"},
    {"invalid-utf8", Fault::Kind::InvalidUtf8, Argument::None, nullptr},
    {"silent", Fault::Kind::Silent, Argument::None, nullptr},
};

struct FlawName
{
    const char *name;
    Fault::Flaw flaw;
};

// Matched exactly and case-sensitively, so "Cut" is no flaw.
const FlawName kFlawNames[] = {
    {"unasked", Fault::Flaw::Unasked},
    {"cut", Fault::Flaw::Cut},
    {"close-mid-body", Fault::Flaw::CloseMidBody},
    {"junk", Fault::Flaw::TrailingJunk},
    {"bad-checksum", Fault::Flaw::BadChecksum},
    {"bomb", Fault::Flaw::Bomb},
};

std::optional<Fault::Flaw> flawFromText(const QString &text)
{
    for (const FlawName &flaw : kFlawNames) {
        if (text == QLatin1String(flaw.name))
            return flaw.flaw;
    }
    return std::nullopt;
}

// Bounds are inclusive, and text that is not a whole int fails toInt. For example "status:99" and
// "delay:-5" both give nothing.
std::optional<int> numberFrom(const QString &text, int minimum, int maximum)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < minimum || number > maximum)
        return std::nullopt;
    return number;
}

// The fault of `entry` with the argument the command line gave (null: none).
std::optional<Fault> faultOf(const CommandLineKind &entry, const QString &argument)
{
    // Starts from the defaults, so remaining is -1 and the fault applies to every request until
    // times() limits it.
    Fault fault{.kind = entry.kind};
    if (entry.argument == Argument::Flaw)
        fault.encoding = entry.name; // "gzip" or "deflate"
    // A null argument means there was no colon. Only kinds without an argument, or with an
    // optional flaw, accept that: "gzip" gives Flaw::None, while "delay" alone fails.
    if (argument.isNull())
        return entry.argument == Argument::None || entry.argument == Argument::Flaw ? std::optional(fault) : std::nullopt;
    switch (entry.argument) {
    // Reached by "empty:" and the like, whose argument is empty but not null, and that is
    // rejected.
    case Argument::None:
        return std::nullopt;
    case Argument::Milliseconds:
        if (const auto number = numberFrom(argument, 0, INT_MAX); number) {
            fault.milliseconds = *number;
            return fault;
        }
        return std::nullopt;
    case Argument::Status:
        if (const auto number = numberFrom(argument, 100, 999); number) {
            fault.status = *number;
            return fault;
        }
        return std::nullopt;
    case Argument::BytesPerTick:
        if (const auto number = numberFrom(argument, 1, INT_MAX); number) {
            fault.bytesPerTick = *number;
            return fault;
        }
        return std::nullopt;
    // No upper bound beyond what qint64 holds, and "0" is accepted.
    case Argument::Size: {
        bool ok = false;
        fault.size = argument.toLongLong(&ok);
        return ok && fault.size >= 0 ? std::optional(fault) : std::nullopt;
    }
    case Argument::Location:
        fault.location = argument;
        return argument.isEmpty() ? std::nullopt : std::optional(fault);
    case Argument::Text:
        // A raw answer's line ends are typed as "\n".
        if (entry.kind == Fault::Kind::Raw)
            return Fault::raw(argument.toUtf8().replace("\\n", "\r\n"));
        // An empty text is allowed here ("body:"), giving a 200 with an empty HTML body.
        return Fault::body(argument.toUtf8());
    case Argument::Flaw:
        // "gzip:" with nothing after the colon fails here, because "" names no flaw.
        if (const auto flaw = flawFromText(argument); flaw) {
            fault.flaw = *flaw;
            return fault;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Only the count changes. A count of 0 makes FaultTable::set drop the target's entry, and a
// negative one means every request again.
Fault Fault::times(int count) const
{
    Fault fault = *this;
    fault.remaining = count;
    return fault;
}

std::optional<Fault> Fault::fromText(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = colon >= 0 ? text.left(colon) : text;
    // Null when there is no ":", empty when nothing follows it.
    const QString argument = colon >= 0 ? text.mid(colon + 1) : QString();
    // An unknown name, or a known one with a bad argument, gives nothing.
    for (const CommandLineKind &entry : kCommandLineKinds) {
        if (name == QLatin1String(entry.name))
            return faultOf(entry, argument);
    }
    return std::nullopt;
}

// Yields e.g. "delay:MS, empty, ..., gzip[:FLAW], ..., silent (FLAW: unasked, cut, close-mid-body,
// junk, bad-checksum, bomb)".
QString Fault::commandLineKinds()
{
    QStringList kinds;
    for (const CommandLineKind &entry : kCommandLineKinds) {
        QString kind = QLatin1String(entry.name);
        // The flaw argument is optional, so the help puts it in brackets.
        if (entry.argument == Argument::Flaw)
            kind += QStringLiteral("[:%1]").arg(QLatin1String(entry.argumentName));
        else if (entry.argumentName)
            kind += u':' + QLatin1String(entry.argumentName);
        kinds << kind;
    }
    QStringList flaws;
    for (const FlawName &flaw : kFlawNames)
        flaws << QLatin1String(flaw.name);
    return kinds.join(QStringLiteral(", ")) + QStringLiteral(" (FLAW: %1)").arg(flaws.join(QStringLiteral(", ")));
}

// For "/q?k=body:a=b", the last "=" leaves "b", which is no fault. The next leaves "body:a=b", so
// the target is "/q?k" with body text "a=b". An "=" at position 0 is never split at, since the
// target would be empty.
std::optional<std::pair<QString, Fault>> parseFaultOption(const QString &option)
{
    qsizetype equals = option.lastIndexOf(QLatin1Char('='));
    while (equals > 0) {
        if (const auto fault = Fault::fromText(option.mid(equals + 1)))
            return std::make_pair(option.left(equals), *fault);
        equals = option.lastIndexOf(QLatin1Char('='), equals - 1);
    }
    return std::nullopt;
}
