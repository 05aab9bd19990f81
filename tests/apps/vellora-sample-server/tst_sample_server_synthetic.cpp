// The generated data set: its size, and that everything it refers to is served.

#include "HttpProbe.h"
#include "ServerThread.h"
#include "SyntheticDataSource.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using HttpProbe::Answer;

// One network manager serves every request of every test, so requests to the same server can share
// a connection.
class SampleServerSynthetic : public QObject
{
    Q_OBJECT

private slots:
    void everyReferencedPathIsServed_data();
    void everyReferencedPathIsServed();
    void onlyExistingItemsAreServed_data();
    void onlyExistingItemsAreServed();
    void sameBytesEveryTime();

private:
    QNetworkAccessManager manager;
};

void SampleServerSynthetic::everyReferencedPathIsServed_data()
{
    QTest::addColumn<int>("favorites");
    QTest::addColumn<int>("collections");
    QTest::newRow("25 over 4") << 25 << 4;
    QTest::newRow("7 over 3") << 7 << 3;
    // Five collections but three favourites, so two collections get no favourite and only three
    // aliases appear.
    QTest::newRow("3 over 5: two collections stay empty") << 3 << 5;
    QTest::newRow("none") << 0 << 2;
}

void SampleServerSynthetic::everyReferencedPathIsServed()
{
    QFETCH(int, favorites);
    QFETCH(int, collections);
    ServerThread server(std::make_unique<SyntheticDataSource>(favorites, collections));
    const QString base = server.baseUrl();

    const Answer page = HttpProbe::get(manager, base + QStringLiteral("/cgi-bin/getfavorites.exe"));
    QCOMPARE(page.status, 200);
    const QString text = QString::fromUtf8(page.body);
    QVERIFY(text.contains(QStringLiteral("<!--start of data-->\n0 %1 0\r\n").arg(favorites)));
    // Each favourite line reads alias, object path, icon path and pointer, then a blank before the
    // CR. MultilineOption makes ^ and $ match at each line. $ falls before the LF, so the CR must
    // be matched explicitly.
    static const QRegularExpression line(QStringLiteral("^(/synth\\d+)(/\\S+) (\\S+) (\\S+) \r$"),
                                         QRegularExpression::MultilineOption);
    QSet<QString> aliases;
    int lines = 0;
    for (auto match = line.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch favorite = match.next();
        ++lines;
        const QString alias = favorite.captured(1);
        aliases.insert(alias);
        // The object path is relative to its alias, while the icon's captured path is already
        // complete.
        const Answer object = HttpProbe::get(manager, base + alias + favorite.captured(2));
        const Answer icon = HttpProbe::get(manager, base + favorite.captured(3));
        const Answer description = HttpProbe::get(manager, base + QStringLiteral("/cgi-bin/desc.exe?QELPROOT=")
                                                  + alias + QStringLiteral("&QELPSHOWHIDE=yes&QELPPTR=") + favorite.captured(4));
        QCOMPARE(object.status, 200);
        QCOMPARE(icon.status, 200);
        QCOMPARE(description.status, 200);
        QVERIFY(!QImage::fromData(object.body, "PNG").isNull());
        QVERIFY(!QImage::fromData(icon.body, "PNG").isNull());
        QVERIFY(description.body.contains("<title>Synthetic item " + favorite.captured(4).toLatin1() + "</title>"));
    }
    QCOMPARE(lines, favorites);
    // Favourites fill the collections in turn, so min(favorites, collections) aliases appear: 3
    // for 3 over 5, and none for 0.
    QCOMPARE(aliases.size(), qMin(favorites, collections));

    const Answer catalog = HttpProbe::get(manager, base + QStringLiteral("/catalog.txt"));
    QVERIFY(catalog.body.startsWith(">Catalog\n"));
    // Three tabs on each collection's catalog line.
    QCOMPARE(catalog.body.count("\t"), 3 * collections);
    for (int c = 1; c <= collections; ++c) {
        const QString alias = SyntheticDataSource::aliasOf(c);
        QVERIFY(catalog.body.contains(alias.toLatin1() + "\tSynthetic Collection " + QByteArray::number(c) + "\t"));
        const Answer config = HttpProbe::get(manager, base + alias + QStringLiteral("/index/etc/config.txt"));
        QCOMPARE(config.status, 200);
        QVERIFY(config.body.contains("Title:title:"));
    }
    // Every request of this row, the page, three per favourite, the catalog and each config, came
    // over a single connection to this server.
    QCOMPARE(server.server().connectionCount(), qint64(1));
}

void SampleServerSynthetic::onlyExistingItemsAreServed_data()
{
    QTest::addColumn<QString>("path");
    // With 8 favourites over 3 collections, favourite i falls in collection i % 3 + 1. So 6 is in
    // synth1, 9 lies past the last at 7, and 0 belongs to synth1, not synth2.
    QTest::newRow("beyond the last favourite") << "/synth1/image/9.png";
    QTest::newRow("favourite of another collection") << "/synth2/image/0.png";
    QTest::newRow("collection beyond the last") << "/synth4/index/etc/config.txt";
    QTest::newRow("collection zero") << "/synth0/index/etc/config.txt";
    // Favourite 3 does belong to synth1, so only the leading zero makes this path unknown.
    QTest::newRow("leading zero") << "/synth1/desc/03.xml";
    QTest::newRow("unknown file") << "/synth1/image/0.jpg";
}

void SampleServerSynthetic::onlyExistingItemsAreServed()
{
    QFETCH(QString, path);
    ServerThread server(std::make_unique<SyntheticDataSource>(8, 3));
    // The same server does serve an existing item, so the 404 below comes from the path alone.
    QCOMPARE(HttpProbe::get(manager, server.baseUrl() + QStringLiteral("/synth1/image/6.png")).status, 200);
    QCOMPARE(HttpProbe::get(manager, server.baseUrl() + path).status, 404);
}

void SampleServerSynthetic::sameBytesEveryTime()
{
    // Two sources built with the same counts must produce identical bytes, read straight from
    // file() without a server.
    const SyntheticDataSource first(50, 4);
    const SyntheticDataSource second(50, 4);
    for (const QString &path : {QStringLiteral("/synth3/image/42.png"), QStringLiteral("/synth3/desc/42.xml"),
                                QStringLiteral("/catalog.txt")})
        QCOMPARE(first.file(path), second.file(path));
    // Different items must also differ, so the equality above is not just every file being alike.
    QVERIFY(first.file(QStringLiteral("/synth3/image/42.png")) != first.file(QStringLiteral("/synth3/image/46.png")));
}

QTEST_GUILESS_MAIN(SampleServerSynthetic)
#include "tst_sample_server_synthetic.moc"
