#pragma once

#include "collection/ServerSession.h"
#include "platform/WorkingFolder.h"
#include "platform/http/Inet.h"

#include <QString>

// What a run would hand the collections and items a test makes: the
// process's HTTP component and working folder, and the server they read.
inline ServerSession testSession(const QString &serverUrl = {})
{
    return {&Inet::instance(), &WorkingFolder::instance(), serverUrl};
}
