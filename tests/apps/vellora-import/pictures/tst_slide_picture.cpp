// One picture of the deck made from an object file: every format a
// collection holds ends as a JPEG or PNG of the size its place needs, upright
// and in sRGB (checked on its pixels); what needs no change comes as it is;
// bombs, cut files and what is no picture are refused with their reason.
#include "JpegHeader.h"
#include "MemoryBudget.h"
#include "PictureDecoder.h"
#include "PictureLimits.h"
#include "SlideFrame.h"
#include "SlidePicture.h"
#include "SlidePictureBatch.h"

#include "PictureSamples.h"
#include "TestFiles.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using Kind = SlidePictureResult::Kind;
// Lets Kind be a QTest data column and be compared by QTEST and QCOMPARE.
Q_DECLARE_METATYPE(Kind)

namespace {

// The quadrants of the samples, and how far a JPEG's pixel may stray.
const QList<QRgb> kQuadrants = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
// The CMYK sample's fourth quadrant is black rather than white.
const QList<QRgb> kCmykQuadrants = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};
// Per channel, enough for JPEG's loss at the quadrant centres.
constexpr int kTolerance = 24;
// The box of the tests: a 1200 × 900 picture is made 400 × 300.
const QSize kBox(400, 400);
// 1200 × 900 fitted into 400 × 400 is bound by its width: a third of each side, 400 × 300.
const QSize kMade(400, 300);

bool near(QRgb a, QRgb b, int tolerance = kTolerance)
{
    // Alpha is left out; callers check it on their own.
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString describe(QRgb colour)
{
    // Alpha is shown as well, so a failure message tells a transparent pixel from a wrong colour.
    return QStringLiteral("(%1, %2, %3, alpha %4)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)).arg(qAlpha(colour));
}

// The middle of each quadrant, in reading order.
QList<QPoint> quadrantCentres(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    // For 400 × 300 the centres are (100, 75), (300, 75), (100, 225) and (300, 225).
    return {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
}

QByteArray formatOf(const QString &path)
{
    // The format Qt's reader reports for the file, checked apart from its suffix.
    QImageReader reader(path);
    return reader.format();
}

} // namespace

class TestSlidePicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // write gives an empty string on success, so a failure prints its message in the
        // comparison.
        QCOMPARE(m_samples.write(), QString());
        // Every made picture is written into this folder.
        QVERIFY(m_out.isValid());
    }

    void theFrameIsTheCellOfTheGrid_data()
    {
        QTest::addColumn<int>("picturesPerSlide");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QSize>("slide");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QSize>("at220");
        QTest::addColumn<QSize>("at96");

        // A new deck: 28000 × 15750, margins of 800, a title band of 2600
        // and gaps of 300 (1/100 mm).
        const QSize wide(28000, 15750);
        // 28000 − 2 × 800 = 26400 wide and 15750 − 1600 − 2600 = 11250 high; 264 mm at 220 per
        // inch is 2286.6, 112.5 mm is 974.4, both expected rounded up to 2287 × 975.
        QTest::newRow("alone, titled") << 1 << true << wide << QSize(26400, 11250) << QSize(2287, 975) << QSize(998, 426);
        // Without the title band the height is 15750 − 1600 = 14150.
        QTest::newRow("alone, untitled") << 1 << false << wide << QSize(26400, 14150) << QSize(2287, 1226) << QSize(998, 535);
        // Two cells share the width less one gap: (26400 − 300) / 2 = 13050.
        QTest::newRow("two side by side") << 2 << true << wide << QSize(13050, 11250) << QSize(1131, 975) << QSize(494, 426);
        // Four are two by two, so the height splits too: (11250 − 300) / 2 = 5475.
        QTest::newRow("four in a grid") << 4 << true << wide << QSize(13050, 5475) << QSize(1131, 475) << QSize(494, 207);
        // 25400 − 1600 = 23800 wide, 19050 − 1600 − 2600 = 14550 high.
        QTest::newRow("alone on a 4:3 slide") << 1 << true << QSize(25400, 19050) << QSize(23800, 14550) << QSize(2062, 1261)
                                               << QSize(900, 550);
        // Three pictures make no grid: every size is expected empty.
        QTest::newRow("three: no grid") << 3 << true << wide << QSize() << QSize() << QSize();
    }

    void theFrameIsTheCellOfTheGrid()
    {
        QFETCH(int, picturesPerSlide);
        QFETCH(bool, titled);
        QFETCH(QSize, slide);
        // Aggregate order: slide width, slide height, pictures per slide, titled.
        const SlideFrame frame{slide.width(), slide.height(), picturesPerSlide, titled};
        QTEST(frame.cell(), "cell");
        QTEST(frame.pixels(220), "at220");
        QTEST(frame.pixels(96), "at96");
    }

    void aPictureIsFittedToItsBox_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        // 1000 / 5000 scales 3500 to 700.
        QTest::newRow("landscape, by its width") << QSize(5000, 3500) << QSize(1000, 1000) << QSize(1000, 700);
        // 975 / 5000 scales 3500 to 682.5, expected as 683.
        QTest::newRow("portrait, by its height") << QSize(3500, 5000) << QSize(2287, 975) << QSize(683, 975);
        QTest::newRow("smaller: never enlarged") << QSize(200, 150) << QSize(400, 400) << QSize(200, 150);
        // 2 × 400 / 60000 would round to nothing; one pixel is kept.
        QTest::newRow("a sliver keeps a pixel") << QSize(60000, 2) << QSize(400, 400) << QSize(400, 1);
        // An empty box sets no limit.
        QTest::newRow("no box: every pixel") << QSize(5000, 3500) << QSize() << QSize(5000, 3500);
    }

    void aPictureIsFittedToItsBox()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QTEST(fittedSize(picture, box), "fitted");
    }

    void everyFormatEndsAsJpegOrPngOfItsPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format"); // of the picture made
        QTest::addColumn<QList<QRgb>>("quadrants"); // empty: not checked (grey pictures)
        QTest::addColumn<bool>("clearRightHalf");

        const QByteArray jpeg("jpeg");
        const QByteArray png("png");
        // The format column shows the rule: opaque photographs end as JPEG; alpha, drawings, GIF
        // and CMYK end as PNG.
        QTest::newRow("JPEG") << "photo.jpg" << jpeg << kQuadrants << false;
        QTest::newRow("PNG photograph") << "photo.png" << jpeg << kQuadrants << false;
        QTest::newRow("PNG, 16 bits") << "photo-16bit.png" << jpeg << kQuadrants << false;
        QTest::newRow("PNG, 16 bits with alpha") << "photo-16bit-alpha.png" << png << kQuadrants << true;
        QTest::newRow("PNG with alpha") << "transparent.png" << png << kQuadrants << true;
        QTest::newRow("PNG drawing, palette") << "drawing.png" << png << kQuadrants << false;
        QTest::newRow("PNG drawing, RGB") << "drawing-rgb.png" << png << kQuadrants << false;
        // Grey samples have no coloured quadrants, so only size and format are checked.
        QTest::newRow("PNG, grey photograph") << "grey-photo.png" << jpeg << QList<QRgb>() << false;
        QTest::newRow("GIF, first frame") << "animated.gif" << png << kQuadrants << false;
        QTest::newRow("BMP") << "photo.bmp" << jpeg << kQuadrants << false;
        QTest::newRow("TIFF, uncompressed") << "photo-none.tif" << jpeg << kQuadrants << false;
        QTest::newRow("TIFF, LZW") << "photo-lzw.tif" << jpeg << kQuadrants << false;
        QTest::newRow("TIFF, Deflate") << "photo-deflate.tif" << jpeg << kQuadrants << false;
        QTest::newRow("TIFF, JPEG") << "photo-jpeg.tif" << jpeg << kQuadrants << false;
        QTest::newRow("TIFF, 3000 pages: the first") << "pages.tif" << jpeg << QList<QRgb>() << false;
        QTest::newRow("JPEG 2000, .jp2") << "photo.jp2" << jpeg << kQuadrants << false;
        QTest::newRow("JPEG 2000, .j2k") << "photo.j2k" << jpeg << kQuadrants << false;
        QTest::newRow("JPEG 2000 of one level") << "one-level.jp2" << jpeg << kQuadrants << false;
        QTest::newRow("WebP") << "photo.webp" << jpeg << kQuadrants << false;
        QTest::newRow("JPEG turned by EXIF") << "rotated.jpg" << jpeg << kQuadrants << false;
        QTest::newRow("CMYK JPEG, flat inks") << "cmyk.jpg" << png << kCmykQuadrants << false;
    }

    void everyFormatEndsAsJpegOrPngOfItsPlace()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(QList<QRgb>, quadrants);
        QFETCH(bool, clearRightHalf);

        // Every sample is 1200 × 900; result.size is the source's size, not the made one.
        const SlidePictureResult result = make(file, kBox);
        QCOMPARE(result.kind, Kind::Made);
        QCOMPARE(result.size, QSize(1200, 900));
        // The suffix follows the format written.
        QCOMPARE(QFileInfo(result.file).suffix(), format == "png" ? QStringLiteral("png") : QStringLiteral("jpg"));
        QCOMPARE(formatOf(result.file), format);
        const QImage made(result.file);
        QCOMPARE(made.size(), kMade);
        QVERIFY2(!made.colorSpace().isValid(), "a picture made for a slide carries no profile: it is sRGB");
        const QList<QPoint> centres = quadrantCentres(made.size());
        for (qsizetype n = 0; n < quadrants.size(); ++n) {
            const QRgb pixel = made.pixel(centres.at(n));
            // With clearRightHalf, quadrants 2 and 4 (n odd) must be fully transparent; all others
            // opaque and near their colour.
            const bool clear = clearRightHalf && n % 2 == 1;
            QVERIFY2(clear ? qAlpha(pixel) == 0 : near(pixel, quadrants.at(n)) && qAlpha(pixel) == 255,
                     qPrintable(QStringLiteral("quadrant %1 is %2").arg(n + 1).arg(describe(pixel))));
        }
    }

    void whatNeedsNoChangeComesAsItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Kind>("kind");
        // A JPEG or PNG that already fits its box, or any at full resolution, is kept as it came.
        QTest::newRow("a small JPEG") << "small.jpg" << kBox << Kind::AsItCame;
        QTest::newRow("a small PNG") << "small.png" << kBox << Kind::AsItCame;
        QTest::newRow("a JPEG at full resolution") << "photo.jpg" << QSize() << Kind::AsItCame;
        QTest::newRow("a PNG at full resolution") << "photo.png" << QSize() << Kind::AsItCame;
        QTest::newRow("a turned JPEG at full resolution") << "rotated.jpg" << QSize() << Kind::AsItCame;
        // GIF, an EXIF-turned JPEG and CMYK are made anew even when they fit.
        QTest::newRow("a small GIF: not shown everywhere") << "animated.gif" << QSize(1200, 900) << Kind::Made;
        QTest::newRow("a small turned JPEG") << "rotated.jpg" << QSize(1200, 1200) << Kind::Made;
        QTest::newRow("a small CMYK JPEG") << "cmyk.jpg" << QSize(1200, 1200) << Kind::Made;
    }

    void whatNeedsNoChangeComesAsItIs()
    {
        QFETCH(QString, file);
        QFETCH(QSize, box);
        const SlidePictureResult result = make(file, box);
        QTEST(result.kind, "kind");
        // Nothing is written for an unchanged picture, so its file is empty.
        if (result.kind == Kind::AsItCame)
            QCOMPARE(result.file, QString());
    }

    void fullResolutionKeepsEveryPixelOfOtherFormatsAsPng_data()
    {
        QTest::addColumn<QString>("file");
        // At full resolution these formats become PNG with every one of their 1200 × 900 pixels.
        QTest::newRow("TIFF") << "photo-lzw.tif";
        QTest::newRow("JPEG 2000") << "photo.jp2";
        QTest::newRow("WebP") << "photo.webp";
        QTest::newRow("CMYK JPEG") << "cmyk.jpg";
    }

    void fullResolutionKeepsEveryPixelOfOtherFormatsAsPng()
    {
        QFETCH(QString, file);
        const SlidePictureResult result = make(file, QSize());
        QCOMPARE(result.kind, Kind::Made);
        QCOMPARE(formatOf(result.file), QByteArray("png"));
        QCOMPARE(QImage(result.file).size(), QSize(1200, 900));
    }

    void coloursAreConvertedToSrgb_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QColorSpace>("space");
        QTest::newRow("JPEG in Adobe RGB") << QByteArray("jpeg") << QColorSpace(QColorSpace::AdobeRgb);
        QTest::newRow("PNG in Display P3") << QByteArray("png") << QColorSpace(QColorSpace::DisplayP3);
        QTest::newRow("PNG in ProPhoto RGB") << QByteArray("png") << QColorSpace(QColorSpace::ProPhotoRgb);
    }

    void coloursAreConvertedToSrgb()
    {
        QFETCH(QByteArray, format);
        QFETCH(QColorSpace, space);
        // Small, so that only its colours make it need a picture of its own.
        const QColor colour(120, 160, 60);
        // 200 × 150 already fits kBox, so size alone would not make a new picture.
        QImage picture(200, 150, QImage::Format_RGB32);
        picture.fill(colour);
        picture.setColorSpace(space);
        const QString source = m_out.filePath(QStringLiteral("wide-gamut.") + QString::fromLatin1(format));
        QVERIFY(picture.save(source, format.constData(), 95));

        const SlidePictureResult result = make(source, kBox);
        QCOMPARE(result.kind, Kind::Made);
        const QImage made(result.file);
        // Qt's own conversion to sRGB gives the value expected.
        const QColor expected = space.transformationToColorSpace(QColorSpace::SRgb).map(colour);
        const QRgb pixel = made.pixel(100, 75);
        // A tolerance of 3 for one flat colour saved at quality 95.
        QVERIFY2(near(pixel, expected.rgb(), 3), qPrintable(describe(pixel) + QStringLiteral(" for ") + describe(expected.rgb())));
        // The made pixel must also differ from the unconverted colour by more than 3.
        QVERIFY(!near(pixel, colour.rgb(), 3)); // the conversion shows
    }

    void badInputIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("size");
        // For a bomb the size is what its header claims; for a cut file, its header's size; empty
        // when no header was read.
        QTest::newRow("a PNG claiming 60000 × 60000") << "bomb.png" << kBox << Kind::TooLarge << QSize(60000, 60000);
        QTest::newRow("a PNG claiming 60000 × 60000, at full resolution") << "bomb.png" << QSize() << Kind::TooLarge << QSize(60000, 60000);
        QTest::newRow("a TIFF claiming 60000 × 60000") << "bomb.tif" << kBox << Kind::TooLarge << QSize(60000, 60000);
        QTest::newRow("a PNG cut short") << "truncated.png" << kBox << Kind::Unreadable << QSize(1200, 900);
        QTest::newRow("a PNG cut short, at full resolution") << "truncated.png" << QSize() << Kind::Unreadable << QSize(1200, 900);
        QTest::newRow("a TIFF of absurd tags") << "absurd.tif" << kBox << Kind::Unreadable << QSize(64, 64);
        QTest::newRow("HTML after a JPEG's first bytes") << "not-a-picture.jpg" << kBox << Kind::Unreadable << QSize();
        QTest::newRow("a text") << "transcription.txt" << kBox << Kind::NotAPicture << QSize();
        QTest::newRow("no file") << "missing.png" << kBox << Kind::Unreadable << QSize();
    }

    void badInputIsRefusedWithItsReason()
    {
        QFETCH(QString, file);
        QFETCH(QSize, box);
        const SlidePictureResult result = make(file, box);
        QTEST(result.kind, "kind");
        QTEST(result.size, "size");
        QCOMPARE(result.file, QString());
        // No file with the sample's base name may be left in the output folder, half-written or
        // not.
        QVERIFY(QDir(m_out.path()).entryList({QFileInfo(file).completeBaseName() + QStringLiteral(".*")}, QDir::Files).isEmpty());
    }

    // libjpeg puts grey where the data ends: the picture is made from what came.
    void aJpegCutShortIsMadeFromWhatCame()
    {
        const SlidePictureResult result = make(QStringLiteral("truncated.jpg"), kBox);
        QCOMPARE(result.kind, Kind::Made);
        const QImage made(result.file);
        QCOMPARE(made.size(), kMade);
        // Only the top-left quadrant is checked; further down the data may have run out.
        QVERIFY(near(made.pixel(quadrantCentres(kMade).at(0)), kQuadrants.at(0)));
    }

    void mastersAreDecodedAtAReducedSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("JPEG") << "photo.jpg";
        QTest::newRow("JPEG 2000") << "photo.jp2";
        QTest::newRow("J2K") << "photo.j2k";
    }

    // An eighth of each side takes a sixty-fourth of the memory, give or take
    // the result itself.
    void mastersAreDecodedAtAReducedSize()
    {
        QFETCH(QString, file);
        QFile source(m_samples.path(file));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const std::unique_ptr<PictureDecoder> decoder = PictureDecoder::open(source);
        QVERIFY(decoder);
        QCOMPARE(decoder->size(), QSize(1200, 900));
        const qint64 whole = decoder->bytesToDecode(QSize(1200, 900));
        // 1200 / 8 = 150 and 900 / 8 = 112.5, taken as 112.
        const qint64 eighth = decoder->bytesToDecode(QSize(150, 112));
        // An eighth of each side ideally needs 1/64 of the bytes; 1/32 leaves room for overhead.
        QVERIFY2(eighth * 32 < whole, qPrintable(QStringLiteral("%1 bytes for an eighth, %2 for the whole").arg(eighth).arg(whole)));
    }

    // OpenJPEG decodes the level at or above the size wanted.
    void aJpeg2000IsDecodedAtTheLevelAboveTheSizeWanted_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("decoded");
        // 300 × 225 is a quarter of each side, a level exactly; one pixel wider needs the level
        // above, 600 × 450.
        QTest::newRow("a quarter exactly") << QSize(300, 225) << QSize(300, 225);
        QTest::newRow("a pixel more than a quarter") << QSize(301, 225) << QSize(600, 450);
        QTest::newRow("every pixel") << QSize(1200, 900) << QSize(1200, 900);
        // Below the smallest level the smallest is given: 1200 / 32 and 900 / 32, rounded up, are
        // 38 × 29.
        QTest::newRow("smaller than the lowest level") << QSize(10, 8) << QSize(38, 29);
    }

    void aJpeg2000IsDecodedAtTheLevelAboveTheSizeWanted()
    {
        QFETCH(QSize, wanted);
        QFile source(m_samples.path(QStringLiteral("photo.jp2")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const std::unique_ptr<PictureDecoder> decoder = PictureDecoder::open(source);
        QVERIFY(decoder);
        QTEST(decoder->decode(wanted).size(), "decoded");
    }

    void aJpegSaysHowManyComponentsItHas_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("components");
        QTest::newRow("YCbCr") << "photo.jpg" << 3;
        QTest::newRow("CMYK") << "cmyk.jpg" << 4;
        QTest::newRow("EXIF before the frame") << "rotated.jpg" << 3;
        // 0 when no frame header is found.
        QTest::newRow("no frame header") << "not-a-picture.jpg" << 0;
    }

    void aJpegSaysHowManyComponentsItHas()
    {
        QFETCH(QString, file);
        QTEST(jpegComponentCount(TestFiles::fileBytes(m_samples.path(file))), "components");
    }

    void aWriteThatFailsIsSaid()
    {
        // The folder the picture would go into is not there.
        const SlidePictureResult result =
            makeInto(m_samples.path(QStringLiteral("photo.jpg")), m_out.filePath(QStringLiteral("gone/photo")), kBox);
        QCOMPARE(result.kind, Kind::NotWritten);
        QVERIFY2(!result.detail.isEmpty(), "the file system's words");
    }

    void theBudgetHoldsClaimsUntilTheyAreGivenBack()
    {
        MemoryBudget budget(1000);
        // A claim above the whole budget returns false at once instead of waiting.
        QVERIFY(!budget.take(1001)); // more than all of it would wait for ever
        QVERIFY(budget.take(600));
        std::atomic<bool> second = false;
        // Only 400 of 1000 are left, so this take of 600 waits.
        std::thread waiting([&] { second = budget.take(600); });
        QVERIFY(!second); // it cannot have its share before the first gives it back
        // Giving back 600 leaves 1000 free, and the waiting take succeeds.
        budget.giveBack(600);
        waiting.join();
        QVERIFY(second);

        std::atomic<int> third = -1;
        std::thread cancelled([&] { third = budget.take(600) ? 1 : 0; });
        // 600 are held, so the third take waits; cancel makes it return false.
        budget.cancel();
        cancelled.join();
        QCOMPARE(third.load(), 0);
    }

    void aBatchGivesEveryResultInOrder()
    {
        // The results must follow this order, whatever order the pictures finish in.
        const QStringList files = {QStringLiteral("photo.jpg"), QStringLiteral("transcription.txt"), QStringLiteral("photo.jp2"),
                                   QStringLiteral("small.png"), QStringLiteral("bomb.png")};
        std::vector<SlidePictureRequest> requests;
        for (const QString &file : files)
            requests.push_back({m_samples.path(file), m_out.filePath(QStringLiteral("batch-") + QFileInfo(file).completeBaseName()), kBox});
        SlidePictureBatch batch(PictureLimits::MemoryBudgetBytes);
        QSignalSpy done(&batch, &SlidePictureBatch::pictureDone);
        const std::vector<SlidePictureResult> results = batch.run(requests);
        QList<Kind> kinds;
        for (const SlidePictureResult &result : results)
            kinds.append(result.kind);
        QCOMPARE(kinds, (QList<Kind>{Kind::Made, Kind::NotAPicture, Kind::Made, Kind::AsItCame, Kind::TooLarge}));
        // The made file is the request's stem plus the suffix of the format written.
        QCOMPARE(results.at(2).file, m_out.filePath(QStringLiteral("batch-photo.jpg")));
        QCOMPARE(done.size(), files.size());
        // The last pictureDone carries two arguments, both 5, the number of requests.
        QCOMPARE(done.last(), (QVariantList{5, 5}));
    }

    void aCancelledBatchMakesNothing()
    {
        SlidePictureBatch batch(PictureLimits::MemoryBudgetBytes);
        QSignalSpy done(&batch, &SlidePictureBatch::pictureDone);
        // Cancelled before run starts.
        batch.cancel();
        const std::vector<SlidePictureResult> results =
            batch.run({{m_samples.path(QStringLiteral("photo.jpg")), m_out.filePath(QStringLiteral("cancelled")), kBox}});
        QCOMPARE(results.size(), size_t(1));
        // A cancelled batch still gives one result per request, each Cancelled, and emits nothing.
        QCOMPARE(results.front().kind, Kind::Cancelled);
        QCOMPARE(done.size(), 0);
        QVERIFY(!QFileInfo::exists(m_out.filePath(QStringLiteral("cancelled.jpg"))));
    }

private:
    SlidePictureResult make(const QString &file, QSize box)
    {
        // Absolute paths, like the wide-gamut file, are used as they are; bare names are looked up
        // among the samples.
        const QString source = QFileInfo(file).isAbsolute() ? file : m_samples.path(file);
        // The stem is the output folder plus the base name: "photo.jpg" goes to <out>/photo.
        return makeInto(source, m_out.filePath(QFileInfo(file).completeBaseName()), box);
    }

    SlidePictureResult makeInto(const QString &source, const QString &stem, QSize box)
    {
        // A fresh budget per picture, so no test waits on another's claims.
        MemoryBudget budget(PictureLimits::MemoryBudgetBytes);
        return makeSlidePicture({source, stem, box}, budget);
    }

    PictureSamples m_samples;
    QTemporaryDir m_out;
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSlidePicture)
#include "tst_slide_picture.moc"
