#include "Fault.h"

Fault Fault::delay(int milliseconds)
{
    Fault fault;
    fault.kind = Kind::Delay;
    fault.milliseconds = milliseconds;
    return fault;
}

Fault Fault::emptyBody()
{
    Fault fault;
    fault.kind = Kind::EmptyBody;
    return fault;
}

Fault Fault::httpStatus(int status)
{
    Fault fault;
    fault.kind = Kind::Status;
    fault.status = status;
    return fault;
}

Fault Fault::closeMidBody()
{
    Fault fault;
    fault.kind = Kind::CloseMidBody;
    return fault;
}

Fault Fault::slowBody()
{
    Fault fault;
    fault.kind = Kind::SlowBody;
    return fault;
}

Fault Fault::pacedBody(int bytesPerTick)
{
    Fault fault;
    fault.kind = Kind::PacedBody;
    fault.bytesPerTick = bytesPerTick;
    return fault;
}

Fault Fault::body(const QByteArray &bytes, const QByteArray &contentType)
{
    Fault fault;
    fault.kind = Kind::Body;
    fault.bytes = bytes;
    fault.contentType = contentType;
    return fault;
}

Fault Fault::redirect(const QString &location)
{
    Fault fault;
    fault.kind = Kind::Redirect;
    fault.location = location;
    return fault;
}

Fault Fault::hold()
{
    Fault fault;
    fault.kind = Kind::Hold;
    return fault;
}

Fault Fault::compressed(const QByteArray &encoding, Flaw flaw)
{
    Fault fault;
    fault.kind = Kind::Compressed;
    fault.encoding = encoding;
    fault.flaw = flaw;
    return fault;
}

Fault Fault::challenge()
{
    Fault fault;
    fault.kind = Kind::Challenge;
    return fault;
}

Fault Fault::earlyHints()
{
    Fault fault;
    fault.kind = Kind::EarlyHints;
    return fault;
}

Fault Fault::endlessHints()
{
    Fault fault;
    fault.kind = Kind::EndlessHints;
    return fault;
}

Fault Fault::endlessHeaders()
{
    Fault fault;
    fault.kind = Kind::EndlessHeaders;
    return fault;
}

Fault Fault::hugeHeader(qint64 bytes)
{
    Fault fault;
    fault.kind = Kind::HugeHeader;
    fault.size = bytes;
    return fault;
}

Fault Fault::largeHeaders(qint64 bytes)
{
    Fault fault;
    fault.kind = Kind::LargeHeaders;
    fault.size = bytes;
    return fault;
}

Fault Fault::largeBody(qint64 bytes)
{
    Fault fault;
    fault.kind = Kind::LargeBody;
    fault.size = bytes;
    return fault;
}

Fault Fault::reset()
{
    Fault fault;
    fault.kind = Kind::Reset;
    return fault;
}

Fault Fault::resetMidBody()
{
    Fault fault;
    fault.kind = Kind::ResetMidBody;
    return fault;
}

Fault Fault::garbage(qint64 bytes)
{
    Fault fault;
    fault.kind = Kind::Garbage;
    fault.size = bytes;
    return fault;
}

Fault Fault::invalidUtf8()
{
    Fault fault;
    fault.kind = Kind::InvalidUtf8;
    return fault;
}

Fault Fault::times(int count) const
{
    Fault fault = *this;
    fault.remaining = count;
    return fault;
}

namespace {

std::optional<Fault::Flaw> flawFromText(const QString &text)
{
    if (text.isEmpty())
        return Fault::Flaw::None;
    if (text == QLatin1String("unasked"))
        return Fault::Flaw::Unasked;
    if (text == QLatin1String("cut"))
        return Fault::Flaw::Cut;
    if (text == QLatin1String("close-mid-body"))
        return Fault::Flaw::CloseMidBody;
    if (text == QLatin1String("junk"))
        return Fault::Flaw::TrailingJunk;
    if (text == QLatin1String("bad-checksum"))
        return Fault::Flaw::BadChecksum;
    if (text == QLatin1String("bomb"))
        return Fault::Flaw::Bomb;
    return std::nullopt;
}

} // namespace

std::optional<Fault> Fault::fromText(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString kind = colon >= 0 ? text.left(colon) : text;
    const QString argument = colon >= 0 ? text.mid(colon + 1) : QString();
    const bool hasArgument = colon >= 0;
    bool numberOk = false;
    const int number = argument.toInt(&numberOk);
    bool sizeOk = false;
    const qint64 size = argument.toLongLong(&sizeOk);

    if (kind == QLatin1String("delay") && hasArgument && numberOk && number >= 0)
        return delay(number);
    if (kind == QLatin1String("empty") && !hasArgument)
        return emptyBody();
    if (kind == QLatin1String("status") && hasArgument && numberOk && number >= 100 && number <= 999)
        return httpStatus(number);
    if (kind == QLatin1String("close-mid-body") && !hasArgument)
        return closeMidBody();
    if (kind == QLatin1String("slow-body") && !hasArgument)
        return slowBody();
    if (kind == QLatin1String("paced") && hasArgument && numberOk && number >= 1)
        return pacedBody(number);
    if (kind == QLatin1String("redirect") && hasArgument && !argument.isEmpty())
        return redirect(argument);
    if (kind == QLatin1String("body") && hasArgument)
        return body(argument.toUtf8());
    if (kind == QLatin1String("gzip") || kind == QLatin1String("deflate")) {
        const auto flaw = flawFromText(argument);
        if (flaw && (!hasArgument || !argument.isEmpty()))
            return compressed(kind.toLatin1(), *flaw);
    }
    if (kind == QLatin1String("challenge") && !hasArgument)
        return challenge();
    if (kind == QLatin1String("early-hints") && !hasArgument)
        return earlyHints();
    if (kind == QLatin1String("endless-hints") && !hasArgument)
        return endlessHints();
    if (kind == QLatin1String("endless-headers") && !hasArgument)
        return endlessHeaders();
    if (kind == QLatin1String("huge-header") && hasArgument && sizeOk && size >= 0)
        return hugeHeader(size);
    if (kind == QLatin1String("large-headers") && hasArgument && sizeOk && size >= 0)
        return largeHeaders(size);
    if (kind == QLatin1String("large-body") && hasArgument && sizeOk && size >= 0)
        return largeBody(size);
    if (kind == QLatin1String("reset") && !hasArgument)
        return reset();
    if (kind == QLatin1String("reset-mid-body") && !hasArgument)
        return resetMidBody();
    if (kind == QLatin1String("garbage") && hasArgument && sizeOk && size >= 0)
        return garbage(size);
    if (kind == QLatin1String("invalid-utf8") && !hasArgument)
        return invalidUtf8();
    return std::nullopt;
}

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
