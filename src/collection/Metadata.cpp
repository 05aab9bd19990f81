/*
 * Fetches a collection's field configuration as text through the HTTP component, hands it to
 * ConfigFileFormat to fill the field list and countFields, and then serves reads and display-flag
 * changes by field index. Every indexed access goes through fieldAt, which raises
 * subscript-out-of-range for any index outside the list. The accessors see loaded fields only
 * after getConfigFile has returned true.
 */
#include "collection/Metadata.h"

#include "collection/ConfigFileFormat.h"
#include "collection/ServerRequests.h"
#include "platform/http/Inet.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"

#include <utility>

Metadata::Metadata(Inet &inet)
    : m_inet(&inet)
{
}

bool Metadata::getConfigFile()
{
    if (!m_inet)
        return false; // made outside a collection: nobody to ask, as when a fetch fails

    QString text;
    // Repeats until a fetch returns text. Only InetStillExecuting leads to a retry, and only after
    // the user answers Yes and the pending request is cancelled; any other numbered error ends
    // with false.
    for (;;) {
        try {
            text = m_inet->fetchText(ServerRequests::configuration(HomeInURL, Rootdir));
            break;
        } catch (const NumberedError &error) {
            if (error.number() != ErrorNumber::InetStillExecuting)
                return false;
            // Another request is waiting further down: the user decides
            // whether it is abandoned for this one.
            const Prompt::Answer answer = Prompt::current().show(
                error.description() + QStringLiteral(". Would you like to cancel the request and retry?"),
                QStringLiteral("Error"), Prompt::Buttons::YesNo, Prompt::Icon::None);
            if (answer != Prompt::Answer::Yes)
                return false;
            m_inet->cancel();
        }
    }

    // An empty answer is reported as an unavailable server, and parsing is not attempted.
    if (text.isEmpty()) {
        showError(QStringLiteral("Error, unable to retrieve configuration file from server. The server is unavailable. "),
                  QStringLiteral("Network Error"));
        return false;
    }
    return parseConfigFile(text);
}

QString Metadata::returnFieldName(qint32 index) const
{
    return fieldAt(index).szFieldName;
}

QString Metadata::returnFieldNickName(qint32 index) const
{
    return fieldAt(index).szNickName;
}

bool Metadata::returnDisplay(qint32 index) const
{
    return fieldAt(index).bDisplayed;
}

qint16 Metadata::returnNumberOfFields() const
{
    // Before the first load there is no list, hence no highest index.
    if (fields.empty())
        raiseSubscriptOutOfRange();
    // Returns the highest index, not the count. With the spare slot, a load of 5 fields leaves 6
    // slots, so this returns 5.
    return toInt16(qint64(fields.size()) - 1);
}

void Metadata::setDisplay(qint32 index, bool bTemp)
{
    fieldAt(index).bDisplayed = bTemp;
}

qint32 Metadata::numDisplay() const
{
    qint32 count = 0;
    // Counts only up to countFields, so the spare slot is never counted.
    for (qint32 i = 0; i < countFields; ++i) {
        if (fieldAt(i).bDisplayed)
            ++count;
    }
    return count;
}

const ConfigField &Metadata::fieldAt(qint32 index) const
{
    if (index < 0 || std::size_t(index) >= fields.size())
        raiseSubscriptOutOfRange();
    return fields[std::size_t(index)];
}

ConfigField &Metadata::fieldAt(qint32 index)
{
    // The non-const overload reuses the const bounds check and then casts the const away. This is
    // sound because *this is non-const here.
    return const_cast<ConfigField &>(std::as_const(*this).fieldAt(index));
}

bool Metadata::parseConfigFile(const QString &text)
{
    // The outcome picks the message. MissingEighthColon shows "1002" under its own title, while
    // Malformed breaks out of the switch to the general parse error.
    switch (ConfigFileFormat::read(text, fields, countFields)) {
    case ConfigFileFormat::Outcome::Complete:
        return true;
    case ConfigFileFormat::Outcome::MissingEighthColon:
        showError(QStringLiteral("1002"), QStringLiteral("Error Parsing Config File"));
        return false;
    case ConfigFileFormat::Outcome::Malformed:
        break;
    }
    showError(QStringLiteral("Error parsing config file"), QStringLiteral("Config Error"));
    return false;
}
