#pragma once

#include "platform/http/FetchSpec.h"

#include <QString>

// Every request the plug-in makes of a collection server, each one made
// from its inputs: the address, the kind of answer, and its time-out. The
// loading, the collections, the items and the plan of what is fetched ahead
// all make their requests here, so a request changes in one place and
// fetching ahead follows it.
//
// The component's time-out stays in force from one request to the next. A
// request that sets none (the catalogue, the configuration) is made with the
// one the request before it left: 120 seconds straight after My Favorites,
// 10 after a description, 60 after a download (so after a favourite, 60
// when its thumbnail was asked for, else 10). HttpRequest::timeoutWith
// works that out, for the fetch and for the plan alike.
//
// A request whose address is joined from the server URL and a path the
// server sent is held to that server (HttpRequest::server).
namespace ServerRequests {

constexpr int FavoritesTimeout = 120;  // seconds (time units)
constexpr int DownloadTimeout = 60;    // each attempt of a thumbnail or object
constexpr int DescriptionTimeout = 60; // each attempt of a description
constexpr int AfterDescription = 10;   // what a description leaves in force

// The address of something the server names by a path (a favourite's object
// or thumbnail, a compound object's page): the server URL followed by it.
QString addressOf(const QString &serverUrl, const QString &path);

// The user's My Favorites page.
HttpRequest favorites(const QString &serverUrl);
// The catalogue that names every collection of the server.
HttpRequest catalogue(const QString &serverUrl);
// A collection's field configuration; `homeUrl` is the server URL as the
// configuration was given it.
HttpRequest configuration(const QString &homeUrl, const QString &alias);
// The description of one record of a collection.
HttpRequest description(const QString &homeUrl, const QString &alias, const QString &pointer);
// A file: a thumbnail, an object, or the document of a compound object's
// pages (the object of a compound item), at an address the server gave.
HttpRequest download(const QString &address, const QString &serverUrl);

} // namespace ServerRequests
