// The sample server's parts: request targets, fault options, the command line,
// and the My Favorites page it composes, as the plug-in's own loader reads it.

#include "CollectionsFolder.h"
#include "FavoritesPage.h"
#include "Fault.h"
#include "RequestTarget.h"
#include "ScriptedScreens.h"
#include "ServerCommandLine.h"
#include "ServerThread.h"

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "RecordingPrompt.h"

#include <QTest>

// Exercises the server's building blocks directly. Only composedPageIsReadWhole starts a server
// and runs the plug-in's wizard against it.
class SampleServerParts : public QObject
{
    Q_OBJECT

private slots:
    void targetsSplitAndCollapse_data();
    void targetsSplitAndCollapse();
    void dataPathsStayInsideTheRoot_data();
    void dataPathsStayInsideTheRoot();
    void queryValuesAreReadTolerantly();
    void pointersAreFileNamesOnly_data();
    void pointersAreFileNamesOnly();

    void favouritesListSkipsCommentsAndShortLines();
    void composedPageIsReadWhole_data();
    void composedPageIsReadWhole();

    void faultOptionsParse_data();
    void faultOptionsParse();
    void sizesBeyondAnIntParse();
    void limitedFaultKeepsItsKind();

    void commandLineReadsEveryOption();
    void commandLineRefusesBadValues_data();
    void commandLineRefusesBadValues();
};

void SampleServerParts::targetsSplitAndCollapse_data()
{
    // raw is the request target as sent. path has runs of slashes collapsed and loses the query
    // and the fragment. key is that path plus the query as sent.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "/catalog.txt" << "/catalog.txt" << "/catalog.txt";
    QTest::newRow("leading double slash") << "//cgi-bin/getfavorites.exe"
                                          << "/cgi-bin/getfavorites.exe" << "/cgi-bin/getfavorites.exe";
    QTest::newRow("inner slashes") << "/a///b//c" << "/a/b/c" << "/a/b/c";
    // The path collapses the leading double slash, while the key keeps "//maps" inside the query
    // untouched.
    QTest::newRow("query keeps its slashes") << "//cgi-bin/desc.exe?QELPROOT=//maps&QELPPTR=1"
                                             << "/cgi-bin/desc.exe" << "/cgi-bin/desc.exe?QELPROOT=//maps&QELPPTR=1";
    // A bare "?" stays in the key, so "/x" and "/x?" are distinct keys for the same path.
    QTest::newRow("empty query") << "/x?" << "/x" << "/x?";
    QTest::newRow("fragment dropped") << "/x?a=1#top" << "/x" << "/x?a=1";
    // Scheme and authority are stripped, leaving the same path and key as the origin form.
    QTest::newRow("absolute form") << "http://example.invalid:80//catalog.txt?q" << "/catalog.txt" << "/catalog.txt?q";
}

void SampleServerParts::targetsSplitAndCollapse()
{
    QFETCH(QString, raw);
    QFETCH(QString, path);
    QFETCH(QString, key);
    const RequestTarget target = RequestTargets::parse(raw);
    // The raw text is kept exactly as given.
    QCOMPARE(target.raw, raw);
    QCOMPARE(target.path, path);
    QCOMPARE(target.key(), key);
}

void SampleServerParts::dataPathsStayInsideTheRoot_data()
{
    // Accepted paths come back with empty segments collapsed. Refusals are "." or ".." segments, a
    // backslash, a NUL, a path without a leading slash, and one of slashes only.
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("expected"); // null: refused
    QTest::newRow("file") << "/maps/image/a.png" << "/maps/image/a.png";
    QTest::newRow("empty segments") << "//maps//a.png" << "/maps/a.png";
    QTest::newRow("non-ASCII") << QStringLiteral("/Z\u00fcrich.txt") << QStringLiteral("/Z\u00fcrich.txt");
    // Dots inside a name do not make a "." or ".." segment, so the name passes.
    QTest::newRow("dots in a name") << "/a..b/c...txt" << "/a..b/c...txt";
    QTest::newRow("dot dot") << "/maps/../catalog.txt" << QString();
    QTest::newRow("dot") << "/./catalog.txt" << QString();
    // Refused even though no segment between slashes is "..".
    QTest::newRow("back slash") << "/maps\\..\\x" << QString();
    QTest::newRow("NUL") << QStringLiteral("/a") + QChar(0) + QStringLiteral(".txt") << QString();
    QTest::newRow("relative") << "maps/a.png" << QString();
    // Collapsing leaves no segment at all, and that is refused rather than taken as the root.
    QTest::newRow("only slashes") << "///" << QString();
}

void SampleServerParts::dataPathsStayInsideTheRoot()
{
    QFETCH(QString, decoded);
    QFETCH(QString, expected);
    const auto path = RequestTargets::safeDataPath(decoded);
    // A null expected string, QString() and not "", marks a refusal.
    QCOMPARE(path.has_value(), !expected.isNull());
    if (path)
        QCOMPARE(*path, expected);
}

void SampleServerParts::queryValuesAreReadTolerantly()
{
    // EMPTY has a value of nothing, while FLAG has no "=" at all.
    const QString query = QStringLiteral("QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=a%20b&EMPTY=&FLAG");
    QCOMPARE(RequestTargets::queryValue(query, QStringLiteral("QELPROOT")), QStringLiteral("/maps"));
    QCOMPARE(RequestTargets::queryValue(query, QStringLiteral("QELPPTR")), QStringLiteral("a b"));
    // A name present with no value gives an empty string, while an absent name gives a null one.
    // Callers can tell the two apart.
    QVERIFY(RequestTargets::queryValue(query, QStringLiteral("EMPTY")).isEmpty());
    // Names match case-sensitively.
    QVERIFY(RequestTargets::queryValue(query, QStringLiteral("qelproot")).isNull());
    QVERIFY(RequestTargets::queryValue(query, QStringLiteral("MISSING")).isNull());
    // The first pair wins; a "=" inside a value stays part of it.
    QCOMPARE(RequestTargets::queryValue(QStringLiteral("A=1=2&A=3"), QStringLiteral("A")), QStringLiteral("1=2"));
}

void SampleServerParts::pointersAreFileNamesOnly_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<bool>("valid");
    // The accepted rows use only ASCII letters, digits and the marks - _ . and each refused row
    // brings in something else.
    QTest::newRow("digits") << "101" << true;
    QTest::newRow("letters and marks") << "rec-7_b.2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "../101" << false;
    QTest::newRow("blank") << "1 2" << false;
    QTest::newRow("non-ASCII letter") << QStringLiteral("\u00e9") << false;
    QTest::newRow("percent") << "%2e" << false;
}

void SampleServerParts::pointersAreFileNamesOnly()
{
    QFETCH(QString, pointer);
    QFETCH(bool, valid);
    QCOMPARE(RequestTargets::isValidPointer(pointer), valid);
}

void SampleServerParts::favouritesListSkipsCommentsAndShortLines()
{
    // ignoreMessage also fails the test if this warning is never emitted. The $ anchors the match
    // at the end of the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("fewer than three fields: /c/x.png /c/t.png$")));
    // Mixes CRLF and LF endings, adds a line of blanks only, and leaves the last line without an
    // ending.
    const QString text = QStringLiteral("# comment\r\n\r\n   \n/a/1.jpg /a/t/1.png 1\r\n"
                                        "\t/b/2.xml\t /b/t/2.png   p-2  extra words\n"
                                        "/c/x.png /c/t.png\n  # indented comment\n/a/3.png /a/t/3.png 3");
    const QList<Favorite> favorites = FavoritesPage::parseList(text);
    // Fields split on any run of blanks or tabs, and words past the third are ignored. Of the four
    // data lines, only the two-field one is dropped.
    QCOMPARE(favorites.size(), 3);
    QCOMPARE(favorites.at(0).objectPath, QStringLiteral("/a/1.jpg"));
    QCOMPARE(favorites.at(1).objectPath, QStringLiteral("/b/2.xml"));
    QCOMPARE(favorites.at(1).iconPath, QStringLiteral("/b/t/2.png"));
    QCOMPARE(favorites.at(1).pointer, QStringLiteral("p-2"));
    QCOMPARE(favorites.at(2).pointer, QStringLiteral("3"));
}

void SampleServerParts::composedPageIsReadWhole_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    // Sixteen wraps round the three collections with uneven groups of 6, 5 and 5.
    QTest::newRow("sixteen") << 16;
}

void SampleServerParts::composedPageIsReadWhole()
{
    QFETCH(int, count);
    // Favourite i is record i / 3 + 1 of collection a, b or c in turn.
    const QStringList aliases{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QStringList lines;
    QList<Favorite> favorites;
    for (int i = 0; i < count; ++i) {
        const QString alias = aliases.at(i % 3);
        const QString record = QString::number(i / 3 + 1);
        // For i = 4, the alias is "b" and the record 2, giving object "/b/image/2.jpg", icon
        // "/b/thumb/2.png" and pointer "2".
        lines.append(CollectionsFolder::line(alias, i / 3 + 1));
        favorites.append({u'/' + alias + QStringLiteral("/image/") + record + QStringLiteral(".jpg"),
                          u'/' + alias + QStringLiteral("/thumb/") + record + QStringLiteral(".png"), record});
    }
    // The data block begins with a header line whose middle number is the favourite count.
    QVERIFY(FavoritesPage::compose(favorites).contains("<!--start of data-->\n0 " + QByteArray::number(count)
                                                       + " 0\r\n"));

    // The page served from favorites.txt, read by the plug-in's course.
    CollectionsFolder folder;
    // The server reads the same lines back from the folder's favorites file.
    folder.setFavorites(lines);
    ServerThread server(folder.root());
    ScriptedScreens screens;
    // The scripted screens point the plug-in at this server.
    screens.url = server.baseUrl();
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);
    const bool finished = vellora.startWizard(11);
    // No prompt text may appear while the wizard runs to its end.
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(finished);

    // Every favourite whole, grouped by collection in order of first appearance.
    const QStringList collectionNames{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    QStringList expected;
    // Goes collection by collection, then over its favourites i, i + 3, and so on. For sixteen,
    // collection a gets 0, 3 and on to 15. Titles read "T " plus alias and pointer, as in "T a1".
    for (int first = 0; first < qMin(count, 3); ++first) {
        for (int i = first; i < count; i += 3) {
            const Favorite &favorite = favorites.at(i);
            expected.append(collectionNames.at(first) + u'|' + server.baseUrl() + favorite.objectPath + u'|'
                            + server.baseUrl() + favorite.iconPath + u'|' + favorite.pointer + u'|' + QStringLiteral("T ")
                            + aliases.at(first) + favorite.pointer);
        }
    }
    QStringList loaded;
    // Items are numbered from 1 through returnNumItems.
    for (qint32 n = 1; n <= vellora.returnNumItems(); ++n) {
        const std::shared_ptr<Item> item = vellora.getItem(n);
        loaded.append(item->szCollection + u'|' + item->szObjectURL + u'|' + item->szIconURL + u'|'
                      + item->szMetadataPtr + u'|' + vellora.getTitle(n));
    }
    QCOMPARE(loaded, expected);
    // There is one collection for each alias in use: 1, 2 and 3 for the three rows.
    QCOMPARE(vellora.lNumCollections, qint32(qMin(count, 3)));
}

void SampleServerParts::faultOptionsParse_data()
{
    // An option is target=kind with an optional :argument. number holds the kind's numeric
    // argument: milliseconds, status, bytes per tick, size, or the flaw's value. text holds the
    // location, body or encoding.
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    using K = Fault::Kind;
    QTest::newRow("delay") << "/catalog.txt=delay:250" << true << "/catalog.txt" << int(K::Delay) << 250 << "";
    QTest::newRow("empty") << "/a=empty" << true << "/a" << int(K::EmptyBody) << 0 << "";
    QTest::newRow("status") << "/a=status:503" << true << "/a" << int(K::Status) << 503 << "";
    QTest::newRow("close") << "/a=close-mid-body" << true << "/a" << int(K::CloseMidBody) << 0 << "";
    QTest::newRow("slow") << "/a=slow-body" << true << "/a" << int(K::SlowBody) << 0 << "";
    QTest::newRow("paced") << "/a=paced:2048" << true << "/a" << int(K::PacedBody) << 2048 << "";
    QTest::newRow("redirect with query") << "/old=redirect:/new?x=1" << true << "/old" << int(K::Redirect) << 0 << "/new?x=1";
    QTest::newRow("body") << "/a=body:<b>hi</b>" << true << "/a" << int(K::Body) << 0 << "<b>hi</b>";
    // The rows need the split to fall where the right side names a kind. A query's "=" stays with
    // the target, a redirect location's "=" stays with the location, and a pointer spelled like a
    // kind stays in the target.
    QTest::newRow("target with query") << "/cgi-bin/desc.exe?QELPROOT=/maps&QELPPTR=101=status:500" << true
                                       << "/cgi-bin/desc.exe?QELPROOT=/maps&QELPPTR=101" << int(K::Status) << 500 << "";
    QTest::newRow("pointer named like a kind") << "/d?QELPPTR=empty=slow-body" << true
                                               << "/d?QELPPTR=empty" << int(K::SlowBody) << 0 << "";
    using F = Fault::Flaw;
    QTest::newRow("gzip") << "/a=gzip" << true << "/a" << int(K::Compressed) << int(F::None) << "gzip";
    QTest::newRow("deflate, unasked") << "/a=deflate:unasked" << true << "/a" << int(K::Compressed) << int(F::Unasked)
                                      << "deflate";
    QTest::newRow("gzip, cut") << "/a=gzip:cut" << true << "/a" << int(K::Compressed) << int(F::Cut) << "gzip";
    QTest::newRow("gzip, closed halfway") << "/a=gzip:close-mid-body" << true << "/a" << int(K::Compressed)
                                          << int(F::CloseMidBody) << "gzip";
    QTest::newRow("gzip, junk") << "/a=gzip:junk" << true << "/a" << int(K::Compressed) << int(F::TrailingJunk)
                                << "gzip";
    QTest::newRow("deflate, bad checksum") << "/a=deflate:bad-checksum" << true << "/a" << int(K::Compressed)
                                           << int(F::BadChecksum) << "deflate";
    QTest::newRow("gzip bomb") << "/a=gzip:bomb" << true << "/a" << int(K::Compressed) << int(F::Bomb) << "gzip";
    QTest::newRow("challenge") << "/a=challenge" << true << "/a" << int(K::Challenge) << 0 << "";
    QTest::newRow("early hints") << "/a=early-hints" << true << "/a" << int(K::EarlyHints) << 0 << "";
    QTest::newRow("endless hints") << "/a=endless-hints" << true << "/a" << int(K::EndlessHints) << 0 << "";
    QTest::newRow("endless headers") << "/a=endless-headers" << true << "/a" << int(K::EndlessHeaders) << 0 << "";
    QTest::newRow("huge header") << "/a=huge-header:104857600" << true << "/a" << int(K::HugeHeader) << 104857600 << "";
    QTest::newRow("large headers") << "/a=large-headers:300000" << true << "/a" << int(K::LargeHeaders) << 300000 << "";
    QTest::newRow("large body") << "/a=large-body:5000" << true << "/a" << int(K::LargeBody) << 5000 << "";
    QTest::newRow("reset") << "/a=reset" << true << "/a" << int(K::Reset) << 0 << "";
    QTest::newRow("reset mid-body") << "/a=reset-mid-body" << true << "/a" << int(K::ResetMidBody) << 0 << "";
    QTest::newRow("garbage") << "/a=garbage:2048" << true << "/a" << int(K::Garbage) << 2048 << "";
    QTest::newRow("invalid utf-8") << "/a=invalid-utf8" << true << "/a" << int(K::InvalidUtf8) << 0 << "";
    QTest::newRow("redirect to itself") << "/a=redirect:/a" << true << "/a" << int(K::Redirect) << 0 << "/a";
    // Refused rows fill the other columns with zeros that are never fetched.
    QTest::newRow("unknown flaw") << "/a=gzip:broken" << false << "" << 0 << 0 << "";
    QTest::newRow("flaw left out") << "/a=gzip:" << false << "" << 0 << 0 << "";
    QTest::newRow("large body without size") << "/a=large-body" << false << "" << 0 << 0 << "";
    QTest::newRow("garbage without size") << "/a=garbage" << false << "" << 0 << 0 << "";
    QTest::newRow("reset with an argument") << "/a=reset:5" << false << "" << 0 << 0 << "";
    QTest::newRow("negative header size") << "/a=huge-header:-1" << false << "" << 0 << 0 << "";
    QTest::newRow("unknown kind") << "/a=explode" << false << "" << 0 << 0 << "";
    QTest::newRow("delay without time") << "/a=delay" << false << "" << 0 << 0 << "";
    QTest::newRow("negative delay") << "/a=delay:-5" << false << "" << 0 << 0 << "";
    QTest::newRow("status out of range") << "/a=status:42" << false << "" << 0 << 0 << "";
    QTest::newRow("paced without size") << "/a=paced" << false << "" << 0 << 0 << "";
    // A pace of zero bytes per tick is refused, while 2048 is accepted above.
    QTest::newRow("paced by nothing") << "/a=paced:0" << false << "" << 0 << 0 << "";
    QTest::newRow("no target") << "=empty" << false << "" << 0 << 0 << "";
    QTest::newRow("no kind") << "/a" << false << "" << 0 << 0 << "";
}

void SampleServerParts::faultOptionsParse()
{
    QFETCH(QString, option);
    QFETCH(bool, valid);
    const auto parsed = parseFaultOption(option);
    QCOMPARE(parsed.has_value(), valid);
    if (!parsed)
        return;
    QFETCH(QString, target);
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, text);
    const Fault &fault = parsed->second;
    QCOMPARE(parsed->first, target);
    QCOMPARE(int(fault.kind), kind);
    // A parsed option carries no count, unlike the 3 that times() sets in
    // limitedFaultKeepsItsKind.
    QCOMPARE(fault.remaining, -1);
    // Only the field that belongs to the parsed kind is compared.
    if (fault.kind == Fault::Kind::Delay)
        QCOMPARE(fault.milliseconds, number);
    if (fault.kind == Fault::Kind::Status)
        QCOMPARE(fault.status, number);
    if (fault.kind == Fault::Kind::PacedBody)
        QCOMPARE(fault.bytesPerTick, number);
    if (fault.kind == Fault::Kind::Redirect)
        QCOMPARE(fault.location, text);
    if (fault.kind == Fault::Kind::Body)
        QCOMPARE(fault.bytes, text.toUtf8());
    if (fault.kind == Fault::Kind::Compressed) {
        QCOMPARE(fault.encoding, text.toLatin1());
        QCOMPARE(int(fault.flaw), number);
    }
    if (fault.kind == Fault::Kind::HugeHeader || fault.kind == Fault::Kind::LargeHeaders
        || fault.kind == Fault::Kind::LargeBody || fault.kind == Fault::Kind::Garbage)
        QCOMPARE(fault.size, qint64(number));
}

void SampleServerParts::sizesBeyondAnIntParse()
{
    // fromText reads the part after the target's "=". 2147483648 is one past the largest int, so
    // it must land in the 64-bit size.
    const auto body = Fault::fromText(QStringLiteral("large-body:2147483648"));
    QVERIFY(body);
    QCOMPARE(body->kind, Fault::Kind::LargeBody);
    QCOMPARE(body->size, qint64(2147483648));
    const auto header = Fault::fromText(QStringLiteral("huge-header:104857600000"));
    QVERIFY(header);
    QCOMPARE(header->size, qint64(104857600000));
}

void SampleServerParts::limitedFaultKeepsItsKind()
{
    // times() sets the count and leaves kind and status as httpStatus made them.
    const Fault fault = Fault::httpStatus(500).times(3);
    QCOMPARE(fault.kind, Fault::Kind::Status);
    QCOMPARE(fault.status, 500);
    QCOMPARE(fault.remaining, 3);
}

void SampleServerParts::commandLineReadsEveryOption()
{
    const ServerCommandLine line = parseServerCommandLine(
        {QStringLiteral("vellora-sample-server"), QStringLiteral("--host"), QStringLiteral("::1"),
         QStringLiteral("--port"), QStringLiteral("8080"), QStringLiteral("--synthetic"), QStringLiteral("500"),
         QStringLiteral("--collections"), QStringLiteral("7"), QStringLiteral("--delay-all"), QStringLiteral("20"),
         QStringLiteral("--fault"), QStringLiteral("/catalog.txt=status:503"),
         QStringLiteral("--fault"), QStringLiteral("/a=slow-body")});
    QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
    QCOMPARE(line.options.host, QStringLiteral("::1"));
    QCOMPARE(line.options.port, quint16(8080));
    QCOMPARE(line.options.syntheticFavorites, 500);
    QCOMPARE(line.options.syntheticCollections, 7);
    QCOMPARE(line.options.delayAllMs, 20);
    // Both --fault options are kept, in the order given.
    QCOMPARE(line.options.faults.size(), 2);
    QCOMPARE(line.options.faults.at(1).first, QStringLiteral("/a"));

    // With only the program name, every option takes its default.
    const ServerCommandLine defaults = parseServerCommandLine({QStringLiteral("vellora-sample-server")});
    QVERIFY(defaults.error.isEmpty());
    QCOMPARE(defaults.options.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(defaults.options.port, quint16(0));
    QCOMPARE(defaults.options.syntheticFavorites, -1);
    QCOMPARE(defaults.options.syntheticCollections, 4);
    QVERIFY(defaults.options.root.isEmpty());

    // --help sets helpRequested.
    QVERIFY(parseServerCommandLine({QStringLiteral("x"), QStringLiteral("--help")}).helpRequested);
}

void SampleServerParts::commandLineRefusesBadValues_data()
{
    // The rows leave out the program name, which the test prepends. Errors include a port above
    // what quint16 holds (70000), zero collections, a fault that does not parse, --root together
    // with --synthetic, and an unknown option or stray word.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("port text") << QStringList{QStringLiteral("--port"), QStringLiteral("web")};
    QTest::newRow("port too large") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")};
    QTest::newRow("negative synthetic") << QStringList{QStringLiteral("--synthetic"), QStringLiteral("-1")};
    QTest::newRow("no collections") << QStringList{QStringLiteral("--collections"), QStringLiteral("0")};
    QTest::newRow("bad fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("/a=boom")};
    QTest::newRow("root and synthetic") << QStringList{QStringLiteral("--root"), QStringLiteral("/tmp"),
                                                       QStringLiteral("--synthetic"), QStringLiteral("3")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--verbose")};
    QTest::newRow("stray argument") << QStringList{QStringLiteral("data")};
}

void SampleServerParts::commandLineRefusesBadValues()
{
    QFETCH(QStringList, arguments);
    arguments.prepend(QStringLiteral("vellora-sample-server"));
    const ServerCommandLine line = parseServerCommandLine(arguments);
    QVERIFY(!line.error.isEmpty());
    // A refused line never also reports help.
    QVERIFY(!line.helpRequested);
}

QTEST_GUILESS_MAIN(SampleServerParts)
#include "tst_sample_server_parts.moc"
