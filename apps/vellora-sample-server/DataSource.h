#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One entry of a user's My Favorites list.
struct Favorite
{
    QString objectPath; // server-relative, begins with the collection alias
    QString iconPath;   // server-relative thumbnail
    QString pointer;    // record pointer inside the collection
};

// What the server serves: a favourites list and files addressed by server paths.
// Used on the server's own thread only.
class DataSource
{
public:
    virtual ~DataSource() = default;

    // The favourites, or nothing when the source has no list.
    virtual std::optional<QList<Favorite>> favorites() const = 0;

    // The file at a decoded server path such as "/maps/index/etc/config.txt"
    // (no "." or ".." segments), or nothing when there is none.
    virtual std::optional<QByteArray> file(const QString &path) const = 0;
};
