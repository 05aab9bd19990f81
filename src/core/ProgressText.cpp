/*
 * Appends fixed phrases to the caller's message with no separator, so step("Item ", 3, 10) gives
 * "Item 3 of 10 loaded.".
 */
#include "core/ProgressText.h"

namespace ProgressText {

QString starting(const QString &szMsg)
{
    return szMsg + QStringLiteral(" Attempting to connect to server.");
}

QString step(const QString &szMsg, qint32 value, qint32 lNum)
{
    return szMsg + QString::number(value) + QStringLiteral(" of ") + QString::number(lNum) + QStringLiteral(" loaded.");
}

} // namespace ProgressText
