#pragma once

#include <QString>

class Inet;
class WorkingFolder;

// What a run hands down to the collections and items it makes: the HTTP
// component every request goes through, the folder downloads go into, and
// the server the run reads. The plug-in object picks the process's
// component and folder once; nothing below it reaches for them.
struct ServerSession
{
    Inet *inet = nullptr;           // none: nothing is fetched
    WorkingFolder *folder = nullptr; // none: nothing can be kept
    QString serverUrl;              // an address a server sends is fetched only on this server
};
