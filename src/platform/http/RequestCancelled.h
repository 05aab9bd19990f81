#pragma once

#include "platform/VelloraExport.h"

#include <QByteArray>
#include <QString>

#include <exception>

// A fetch that Cancel (the progress display's button, Ctrl-C, SIGTERM)
// abandoned: the run is stopping, and nothing failed. It is no NumberedError,
// so the handlers that show a failure never see it; it goes up to whoever
// runs the course (or, after it, to the host reading objects), which ends
// the run without a message.
class VELLORA_API RequestCancelled : public std::exception
{
public:
    explicit RequestCancelled(QString description)
        : m_description(std::move(description))
        , m_what(m_description.toLocal8Bit())
    {
    }

    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
