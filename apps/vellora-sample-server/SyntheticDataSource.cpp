/*
 * Builds every byte of a generated data set from numbers alone: favourite i belongs to collection
 * i % collections + 1, and its paths, description and picture colours all follow from i.
 * favorites() lists each favourite's image and thumbnail paths. file() parses a request path back
 * into a collection and a favourite, refuses any favourite that favorites() would not list, and
 * hands the rest to catalog, config, description or image. Nothing is cached: every request makes
 * its answer again.
 */
#include "SyntheticDataSource.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRegularExpression>

namespace {

// Pixel sizes of the generated PNGs: the thumbnail and the larger object image.
constexpr int thumbWidth = 32;
constexpr int thumbHeight = 24;
constexpr int objectWidth = 96;
constexpr int objectHeight = 72;
constexpr int kDotsPerMeter = 3780; // 96 dots per inch

} // namespace

// A negative favourite count becomes 0 and a collection count below 1 becomes 1, so collectionOf
// never takes a modulo by zero.
SyntheticDataSource::SyntheticDataSource(int favoriteCount, int collectionCount)
    : favoriteTotal(qMax(0, favoriteCount)), collections(qMax(1, collectionCount))
{
}

QString SyntheticDataSource::aliasOf(int collection)
{
    return QStringLiteral("/synth%1").arg(collection);
}

std::optional<QList<Favorite>> SyntheticDataSource::favorites() const
{
    QList<Favorite> list;
    list.reserve(favoriteTotal);
    // With 3 collections, favourite 4 lands in collection 2 and gets "/synth2/image/4.png",
    // "/synth2/thumbs/4.png" and the key "4".
    for (int i = 0; i < favoriteTotal; ++i) {
        const QString alias = aliasOf(collectionOf(i));
        list.append({QStringLiteral("%1/image/%2.png").arg(alias).arg(i),
                     QStringLiteral("%1/thumbs/%2.png").arg(alias).arg(i),
                     QString::number(i)});
    }
    return list;
}

std::optional<QByteArray> SyntheticDataSource::file(const QString &path) const
{
    if (path == QLatin1String("/catalog.txt"))
        return catalog();

    // Captures 3, 4 and 5 hold the number of a description, thumbnail or image, and only one of
    // them matches. Capture 1 has no leading zero, so "/synth01" is refused.
    static const QRegularExpression collectionFile(
        QStringLiteral("^/synth([1-9][0-9]*)/(index/etc/config\\.txt|desc/([0-9]+)\\.xml"
                       "|thumbs/([0-9]+)\\.png|image/([0-9]+)\\.png)$"));
    const QRegularExpressionMatch match = collectionFile.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int collection = match.captured(1).toInt(&ok);
    // The pattern already excludes collection 0; toInt fails only when the digit string overflows
    // int.
    if (!ok || collection > collections)
        return std::nullopt;
    if (match.captured(2) == QLatin1String("index/etc/config.txt"))
        return config();

    const QString number = !match.captured(3).isEmpty() ? match.captured(3)
                           : !match.captured(4).isEmpty() ? match.captured(4)
                                                          : match.captured(5);
    // With 4 collections, "/synth2/desc/5.xml" passes because 5 % 4 + 1 is 2, while
    // "/synth1/desc/5.xml" and "/synth2/desc/05.xml" give nothing.
    const int favorite = number.toInt(&ok);
    // Only the favourites of this collection exist, each under its one canonical name.
    if (!ok || QString::number(favorite) != number || favorite >= favoriteTotal
        || collectionOf(favorite) != collection)
        return std::nullopt;
    if (!match.captured(3).isEmpty())
        return description(favorite);
    if (!match.captured(4).isEmpty())
        return image(favorite, thumbWidth, thumbHeight);
    return image(favorite, objectWidth, objectHeight);
}

QByteArray SyntheticDataSource::catalog() const
{
    // One tab-separated line per collection: alias, title, the word "synthetic", and the
    // collection number.
    QByteArray text = ">Catalog\n# Generated collections.\n";
    for (int c = 1; c <= collections; ++c)
        text += aliasOf(c).toUtf8() + "\tSynthetic Collection " + QByteArray::number(c)
                + "\tsynthetic\t" + QByteArray::number(c) + "\n";
    return text;
}

QByteArray SyntheticDataSource::config()
{
    return "# Field configuration of a generated collection.\n"
           "# name:nickname:type:size:column:order:search:hide:sort\n"
           "Title:title:TEXT:200:1:1:SEARCH:SHOW:0\n"
           "Creator:creato:TEXT:100:2:2:SEARCH:SHOW:0\n"
           "Date:date:DATE:20:3:3:SEARCH:SHOW:0\n"
           "Subject:subjec:TEXT:200:4:4:NOSEARCH:SHOW:0:Subjects\n"
           "Identifier:identi:TEXT:40:5:5:SEARCH:HIDE:0\n";
}

QByteArray SyntheticDataSource::description(int favorite) const
{
    const QByteArray n = QByteArray::number(favorite);
    // Years cycle through 1850 to 1999, so favourite 151 gets 1851.
    const QByteArray year = QByteArray::number(1850 + favorite % 150);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<record>\n"
           "<title>Synthetic item " + n + "</title>\n"
           "<creato>Atelier Zo\xc3\xab " + QByteArray::number(favorite % 7) + "</creato>\n"
           "<date>" + year + "</date>\n"
           "<subjec>Sample; generated</subjec>\n"
           "<identi>syn-" + n + "</identi>\n</record>\n";
}

QByteArray SyntheticDataSource::image(int favorite, int width, int height)
{
    // A hue per favourite and a diagonal band, so neighbouring items look different.
    QImage picture(width, height, QImage::Format_RGB32);
    // Written into the PNG file: fixed, or it would follow the process's
    // default resolution (Qt's tests assume 96 dpi, other programs 100).
    picture.setDotsPerMeterX(kDotsPerMeter);
    picture.setDotsPerMeterY(kDotsPerMeter);
    // Hues step by 37 degrees, so favourite 10 gets 370 % 360 = 10. Band pixels are those where (x
    // + y + favourite) / 8 % 3 is 0: diagonal stripes 8 pixels wide, repeating every 24, shifted
    // by the favourite number.
    const QColor base = QColor::fromHsv((favorite * 37) % 360, 160, 220);
    const QColor band = base.darker(160);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, ((x + y + favorite) / 8) % 3 == 0 ? band : base);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}
