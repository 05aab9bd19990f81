#pragma once

#include "platform/VelloraExport.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <exception>

// The error numbers the plug-in raises and catches. The numbers in the 35xxx
// range belong to the HTTP component; the others are the program's own.
namespace ErrorNumber {
constexpr qint32 InvalidProcedureCall = 5;
constexpr qint32 Overflow = 6;
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 ObjectNotSet = 91;

constexpr qint32 FavoritesNotRead = 1001;     // favourites not read, or loading cancelled
constexpr qint32 NoFavorites = 1002;          // no favourites; a collection failed to initialise
constexpr qint32 ServerNotFound = 1005;       // server not found, no data section, catalogue unusable
constexpr qint32 AddCollectionFailed = 1010;
constexpr qint32 LoadingFailed = 1100;
constexpr qint32 PageCancelled = 1101;
constexpr qint32 UnsupportedCompound = 1200;
constexpr qint32 CompoundSetupFailed = 2002;

// The HTTP component's errors.
constexpr qint32 InetInvalidUrl = 35750;
constexpr qint32 InetHostNotFound = 35752;
constexpr qint32 InetCannotConnect = 35754;
constexpr qint32 InetConnectionLost = 35755;
constexpr qint32 InetTimeout = 35761;
constexpr qint32 InetStillExecuting = 35764;
constexpr qint32 InetNetworkError = 35765;
constexpr qint32 InetWriteFailed = 35766;
constexpr qint32 InetTooLarge = 35767; // a text answer beyond the component's cap
} // namespace ErrorNumber

// A numbered error with its description: what every operation raises and
// what the handlers that own a message box catch.
class VELLORA_API NumberedError : public std::exception
{
public:
    // Without a description, the standard text of the number is used
    // ("Overflow", "Subscript out of range", ...).
    explicit NumberedError(qint32 number, QString description = {});

    qint32 number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

    static QString standardDescription(qint32 number);

private:
    qint32 m_number;
    QString m_description;
    QByteArray m_what;
};
