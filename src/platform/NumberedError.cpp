/*
 * Builds and throws the numbered errors the plug-in raises, fills in a standard description for a
 * number given without one, and range-checks a conversion to 16 bits.
 */
#include "platform/ErrorRaising.h"

// m_what is built after m_number and m_description, in declaration order, so it holds the final
// text: 6 with no description gives "6: Overflow". It is kept as UTF-8 bytes so what() can return
// a pointer that lives as long as the error.
NumberedError::NumberedError(qint32 number, QString description)
    : m_number(number)
    , m_description(description.isEmpty() ? standardDescription(number) : std::move(description))
    , m_what(QString(QString::number(m_number) + QStringLiteral(": ") + m_description).toUtf8())
{
}

QString NumberedError::standardDescription(qint32 number)
{
    switch (number) {
    case ErrorNumber::InvalidProcedureCall:
        return QStringLiteral("Invalid procedure call or argument");
    case ErrorNumber::Overflow:
        return QStringLiteral("Overflow");
    case ErrorNumber::SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case ErrorNumber::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case ErrorNumber::ObjectNotSet:
        return QStringLiteral("Object variable or With block variable not set");
    case ErrorNumber::InetStillExecuting:
        return QStringLiteral("Still executing last request");
    // Any number not listed, the 1xxx ones and most HTTP component numbers included, gets this
    // generic text.
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

void raiseError(qint32 number, const QString &description)
{
    throw NumberedError(number, description);
}

void raiseSubscriptOutOfRange()
{
    throw NumberedError(ErrorNumber::SubscriptOutOfRange);
}

void raiseOverflow()
{
    throw NumberedError(ErrorNumber::Overflow);
}

void raiseObjectNotSet()
{
    throw NumberedError(ErrorNumber::ObjectNotSet);
}

// Accepts exactly the qint16 range: 32767 passes, while 32768 raises Overflow instead of wrapping
// to -32768.
qint16 toInt16(qint64 value)
{
    if (value > 32767 || value < -32768)
        raiseOverflow();
    return static_cast<qint16>(value);
}
