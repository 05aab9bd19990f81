// The deck's pictures for a written import: made into slide-pictures/ and
// named in manifest.json beside the objects, which stay as the server sent
// them; sized for the slides, the grid and the resolution asked for; a
// cancelled or failed run leaves the import as it was.
#include "SlidePictureStep.h"

#include "PictureSamples.h"
#include "TestFiles.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject entry(const QString &title, const QJsonValue &file, const QJsonArray &pages = {})
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("file"), file}, {QStringLiteral("pages"), pages}};
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(TestFiles::fileBytes(path)).object();
}

} // namespace

class TestSlidePictureStep : public QObject
{
    Q_OBJECT

private slots:
    // m_samples.write() reports a failure as a message and success as an empty string; it runs
    // once for the whole test case, so every test copies its objects from the same written
    // samples.
    void initTestCase() { QCOMPARE(m_samples.write(), QString()); }

    void init()
    {
        // Each test function, and each data row, gets a new empty import folder, because replacing
        // the pointer deletes the previous QTemporaryDir and its contents.
        m_import = std::make_unique<QTemporaryDir>();
        QVERIFY(m_import->isValid());
    }

    void namesEachPictureBesideItsObject()
    {
        // A master, a compound object whose pages are a small PNG and the
        // master again, a text, an object that was not downloaded, a bomb
        // and a picture that is no picture.
        const QJsonArray items = {
            entry(QStringLiteral("Plan"), QStringLiteral("objects/Maps_plan.jp2")),
            entry(QStringLiteral("Letters"), QStringLiteral("objects/Books_letters.xml"),
                  {entry(QStringLiteral("Page 1"), QStringLiteral("objects/Books_letters-1.png")),
                   entry(QStringLiteral("Page 2"), QStringLiteral("objects/Maps_plan.jp2"))}),
            entry(QStringLiteral("Transcription"), QStringLiteral("objects/Books_transcription.txt")),
            entry(QStringLiteral("Edelweiss"), QJsonValue()),
            entry(QStringLiteral("Lily"), QStringLiteral("objects/Prints_lily.png")),
            entry(QStringLiteral("Chart"), QStringLiteral("objects/Maps_chart.jpg")),
        };
        // Keys are names under objects/ and values are sample files; Maps_plan.jp2 is copied once
        // even though two entries name it, and Edelweiss has no key because its file is null.
        const QHash<QString, QString> sources = {
            {QStringLiteral("Maps_plan.jp2"), QStringLiteral("photo.jp2")},
            {QStringLiteral("Books_letters.xml"), QStringLiteral("transcription.txt")},
            {QStringLiteral("Books_letters-1.png"), QStringLiteral("small.png")},
            {QStringLiteral("Books_transcription.txt"), QStringLiteral("transcription.txt")},
            {QStringLiteral("Prints_lily.png"), QStringLiteral("bomb.png")},
            {QStringLiteral("Maps_chart.jpg"), QStringLiteral("not-a-picture.jpg")},
        };
        QVERIFY(writeImport(items, sources));
        // The master's bytes are kept so that the step can be shown to leave the object itself
        // untouched.
        const QByteArray master = TestFiles::fileBytes(path(QStringLiteral("objects/Maps_plan.jp2")));

        SlidePictureStep step;
        QList<QPair<int, int>> progress;
        // The options are two pictures per slide, 96 pixels per inch and an empty slide size; the
        // manifest check below shows that the empty size is recorded as 28000 × 15750.
        const SlidePictureStep::Outcome outcome = step.run(m_import->path(), {2, 96, {}},
                                                           [&progress](int done, int total) { progress.append({done, total}); });
        QVERIFY2(outcome.written, qPrintable(outcome.error));
        // Only the plan master is made: the small PNG page is used in place, the bomb and the
        // unreadable JPG are counted as unshown, and the text files and the null file count as
        // neither.
        QCOMPARE(outcome.made, 1);
        QCOMPARE(outcome.unshown, 2);
        // Each object once: the master shown twice is made once.
        QCOMPARE(progress.first(), qMakePair(0, 6));
        // Six is the number of distinct non-null files: plan, letters.xml, letters-1.png,
        // transcription, lily and chart.
        QCOMPARE(progress.last(), qMakePair(6, 6));

        const QJsonObject manifest = readJson(path(QStringLiteral("manifest.json")));
        const QJsonArray shown = manifest.value(QStringLiteral("items")).toArray();
        // page = -1 reads the item itself; any other value reads that page of the item's pages
        // array.
        const auto field = [&shown](int item, const QString &name, int page = -1) {
            QJsonObject object = shown.at(item).toObject();
            if (page >= 0)
                object = object.value(QStringLiteral("pages")).toArray().at(page).toObject();
            return object.value(name);
        };
        const QString plan = QStringLiteral("slide-pictures/Maps_plan.jpg");
        QCOMPARE(field(0, QStringLiteral("slidePicture")).toString(), plan);
        // The compound item's own file is XML, so it gets no slidePicture key at all, not even a
        // null; only its pages do.
        QCOMPARE(field(1, QStringLiteral("slidePicture")), QJsonValue(QJsonValue::Undefined));
        // A small PNG is named by its objects/ path and not copied, which is why slide-pictures
        // ends up holding one file.
        QCOMPARE(field(1, QStringLiteral("slidePicture"), 0).toString(), QStringLiteral("objects/Books_letters-1.png"));
        QCOMPARE(field(1, QStringLiteral("slidePicture"), 1).toString(), plan);
        // Text and undownloaded objects are left without the key, so value() is Undefined rather
        // than Null.
        QCOMPARE(field(2, QStringLiteral("slidePicture")), QJsonValue(QJsonValue::Undefined));
        QCOMPARE(field(3, QStringLiteral("slidePicture")), QJsonValue(QJsonValue::Undefined));
        // The note names the object's file and the pixel size that ruled it out, so no picture is
        // made from the bomb.
        QCOMPARE(field(4, QStringLiteral("slidePictureNote")).toString(),
                 QStringLiteral("This picture is too large to show: Prints_lily.png (60000 × 60000 pixels)."));
        QCOMPARE(field(5, QStringLiteral("slidePictureNote")).toString(),
                 QStringLiteral("This picture could not be read: Maps_chart.jpg (JPG)."));
        // The objects stay as they were, and named as they were.
        for (int n = 0; n < items.size(); ++n)
            QCOMPARE(field(n, QStringLiteral("file")), items.at(n).toObject().value(QStringLiteral("file")));
        QCOMPARE(TestFiles::fileBytes(path(QStringLiteral("objects/Maps_plan.jp2"))), master);
        // The settings used are written back into the manifest, with the default slide size filled
        // in.
        QCOMPARE(manifest.value(QStringLiteral("slidePictures")).toObject(),
                 (QJsonObject{{QStringLiteral("picturesPerSlide"), 2},
                              {QStringLiteral("pixelsPerInch"), 96},
                              {QStringLiteral("slideSize"), QJsonArray{28000, 15750}}}));
        // Only the finished folder: no hidden one beside it.
        QCOMPARE(QDir(m_import->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("manifest.json"), QStringLiteral("objects"), QStringLiteral("slide-pictures")}));
        // Both pages that show the master share this single file.
        QCOMPARE(QDir(path(QStringLiteral("slide-pictures"))).entryList(QDir::Files), QStringList{QStringLiteral("Maps_plan.jpg")});
    }

    void picturesAreSizedForTheirSlides_data()
    {
        QTest::addColumn<int>("picturesPerSlide");
        QTest::addColumn<int>("pixelsPerInch");
        QTest::addColumn<QSize>("slideSize");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QSize>("made"); // of a 1200 × 900 master

        // The cell of a new deck's slide is 26400 × 11250 alone and titled,
        // 13050 × 5475 four to a slide (1/100 mm).
        QTest::newRow("alone, 96 ppi") << 1 << 96 << QSize() << true << QSize(568, 426);
        // At 150 ppi the cell height of 11250 / 2540 in × 150 comes to about 664 pixels; the row
        // expects 665, and the 4:3 width follows as 1200 × 665 / 900 ≈ 887.
        QTest::newRow("alone, 150 ppi") << 1 << 150 << QSize() << true << QSize(887, 665);
        // The cell would allow about 974 pixels of height, which is more than the 900 of the
        // master, so the master's own size is kept.
        QTest::newRow("alone, 220 ppi: never enlarged") << 1 << 220 << QSize() << true << QSize(1200, 900);
        QTest::newRow("alone, untitled, 96 ppi") << 1 << 96 << QSize() << false << QSize(713, 535);
        QTest::newRow("two, 96 ppi") << 2 << 96 << QSize() << true << QSize(494, 371);
        // Four to a slide, 5475 / 2540 in × 220 ≈ 474 pixels of height, expected as 475; height
        // limits here because the width of 13050 would allow about 1130.
        QTest::newRow("four, 220 ppi") << 4 << 220 << QSize() << true << QSize(633, 475);
        QTest::newRow("four, 330 ppi") << 4 << 330 << QSize() << true << QSize(949, 712);
        QTest::newRow("alone on a 4:3 slide, 96 ppi") << 1 << 96 << QSize(25400, 19050) << true << QSize(733, 550);
        // A resolution of 0 means no scaling, whatever the grid.
        QTest::newRow("full resolution") << 4 << 0 << QSize() << true << QSize(1200, 900);
    }

    void picturesAreSizedForTheirSlides()
    {
        QFETCH(int, picturesPerSlide);
        QFETCH(int, pixelsPerInch);
        QFETCH(QSize, slideSize);
        QFETCH(bool, titled);
        // The titled column becomes the manifest's displayTitle, and untitled slides give the cell
        // more height (535 instead of 426 at 96 ppi).
        QVERIFY(writeImport({entry(QStringLiteral("Plan"), QStringLiteral("objects/Maps_plan.jp2"))},
                            {{QStringLiteral("Maps_plan.jp2"), QStringLiteral("photo.jp2")}}, titled));
        SlidePictureStep step;
        // No progress callback is given, so the callback is optional.
        const SlidePictureStep::Outcome outcome = step.run(m_import->path(), {picturesPerSlide, pixelsPerInch, slideSize});
        QVERIFY2(outcome.written, qPrintable(outcome.error));
        const QJsonObject item = readJson(path(QStringLiteral("manifest.json"))).value(QStringLiteral("items")).toArray().at(0).toObject();
        const QString picture = item.value(QStringLiteral("slidePicture")).toString();
        // The picture's path is relative to the import folder and sits in slide-pictures.
        QCOMPARE(QFileInfo(picture).path(), QStringLiteral("slide-pictures"));
        QTEST(QImage(path(picture)).size(), "made");
    }

    void aCancelLeavesTheImportAsItWas()
    {
        QVERIFY(writeImport({entry(QStringLiteral("Plan"), QStringLiteral("objects/Maps_plan.jp2"))},
                            {{QStringLiteral("Maps_plan.jp2"), QStringLiteral("photo.jp2")}}));
        const QByteArray manifest = TestFiles::fileBytes(path(QStringLiteral("manifest.json")));
        SlidePictureStep step;
        // The callback cancels on the first progress report, before any picture is finished.
        const SlidePictureStep::Outcome outcome = step.run(m_import->path(), {1, 220, {}}, [&step](int, int) { step.cancel(); });
        QVERIFY(!outcome.written);
        // An empty error is what tells a cancel apart from a failure, since written is false in
        // both.
        QCOMPARE(outcome.error, QString());
        QCOMPARE(TestFiles::fileBytes(path(QStringLiteral("manifest.json"))), manifest);
        // No slide-pictures folder and no hidden working folder remain after the cancel.
        QCOMPARE(QDir(m_import->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("manifest.json"), QStringLiteral("objects")}));
    }

    void aFolderInTheWayLeavesTheImportAsItWas()
    {
        QVERIFY(writeImport({entry(QStringLiteral("Plan"), QStringLiteral("objects/Maps_plan.jp2"))},
                            {{QStringLiteral("Maps_plan.jp2"), QStringLiteral("photo.jp2")}}));
        // Opening WriteOnly creates an empty file named slide-pictures, so the folder cannot be
        // made.
        QVERIFY(QFile(path(QStringLiteral("slide-pictures"))).open(QIODevice::WriteOnly)); // a file where the folder goes
        const QByteArray manifest = TestFiles::fileBytes(path(QStringLiteral("manifest.json")));
        SlidePictureStep step;
        const SlidePictureStep::Outcome outcome = step.run(m_import->path(), {1, 220, {}});
        QVERIFY(!outcome.written);
        // The error names the full path of the folder that could not be created.
        QCOMPARE(outcome.error, QStringLiteral("Cannot create the folder %1.").arg(path(QStringLiteral("slide-pictures"))));
        QCOMPARE(TestFiles::fileBytes(path(QStringLiteral("manifest.json"))), manifest);
        // The file in the way is still there: the failed run removes nothing it did not make.
        QCOMPARE(QDir(m_import->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("manifest.json"), QStringLiteral("objects"), QStringLiteral("slide-pictures")}));
    }

private:
    QString path(const QString &relative) const { return m_import->filePath(relative); }

    // An import as vellora-import writes it: the objects (copies of the
    // samples named) and the manifest.
    bool writeImport(const QJsonArray &items, const QHash<QString, QString> &sources, bool titled = true)
    {
        // mkdir fails if objects already exists, so writeImport is meant to be called once on a
        // fresh folder.
        if (!QDir(m_import->path()).mkdir(QStringLiteral("objects")))
            return false;
        for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
            // QFile::copy does not overwrite an existing file, and any copy that fails makes the
            // whole setup fail.
            if (!QFile::copy(m_samples.path(it.value()), path(QStringLiteral("objects/") + it.key())))
                return false;
        }
        // displayTitle carries the test's titled choice; the other fields have the same value in
        // every test.
        const QJsonObject manifest{{QStringLiteral("finished"), true},
                                   {QStringLiteral("displayTitle"), titled},
                                   {QStringLiteral("displayMetadata"), true},
                                   {QStringLiteral("server"), QStringLiteral("http://127.0.0.1:1")},
                                   {QStringLiteral("items"), items}};
        QFile file(path(QStringLiteral("manifest.json")));
        // An empty write counts as a failure, just as a failed open does.
        return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(manifest).toJson()) > 0;
    }

    // The shared sample files that each import copies its objects from.
    PictureSamples m_samples;
    // Recreated by init() for every test, so no import outlives its own test.
    std::unique_ptr<QTemporaryDir> m_import;
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, where QImage can still read and
// scale pictures without a display.
QTEST_GUILESS_MAIN(TestSlidePictureStep)
#include "tst_slide_picture_step.moc"
