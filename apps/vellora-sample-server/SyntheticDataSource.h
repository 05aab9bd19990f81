#pragma once

#include "DataSource.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A generated data set of any size, for benchmarks and scale tests: `favoriteCount`
// favourites spread round-robin over `collectionCount` collections "/synth1" ...,
// each with a catalogue entry, a field configuration, a description and small PNG
// images for its thumbnail and object. Everything is made on request from the path
// alone, so the same path always gives the same bytes.
class SyntheticDataSource : public DataSource
{
public:
    SyntheticDataSource(int favoriteCount, int collectionCount);

    std::optional<QList<Favorite>> favorites() const override;
    std::optional<QByteArray> file(const QString &path) const override;

    static QString aliasOf(int collection); // collection counts from 1

private:
    int collectionOf(int favorite) const { return favorite % collections + 1; }
    QByteArray catalog() const;
    static QByteArray config();
    QByteArray description(int favorite) const;
    static QByteArray image(int favorite, int width, int height);

    int favoriteTotal;
    int collections;
};
