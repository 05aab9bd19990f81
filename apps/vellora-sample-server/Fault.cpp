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

Fault Fault::times(int count) const
{
    Fault fault = *this;
    fault.remaining = count;
    return fault;
}

std::optional<Fault> Fault::fromText(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString kind = colon >= 0 ? text.left(colon) : text;
    const QString argument = colon >= 0 ? text.mid(colon + 1) : QString();
    const bool hasArgument = colon >= 0;
    bool numberOk = false;
    const int number = argument.toInt(&numberOk);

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
