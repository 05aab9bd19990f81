#pragma once

#include <QString>
#include <QtGlobal>

// The texts of the progress display, shared by the dialog and the text bar
// of unattended runs.
namespace ProgressText {

// While a phase waits for its first step: the message and " Attempting to connect to server.".
QString starting(const QString &szMsg);

// After a step: the message, directly followed by "<value> of <lNum> loaded.".
QString step(const QString &szMsg, qint32 value, qint32 lNum);

} // namespace ProgressText
