// The field configuration file: columns, comment lines, growth of the field
// list, the messages of a failed load and the accessors' index rules.

#include "collection/ConfigFileFormat.h"
#include "collection/Metadata.h"
#include "collection/MetadataInternals.h"
#include "ItemsTestSupport.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// A field as "name|nick|column 9|column 10|shown", control characters
// written as \r and \n so that a failure is readable.
QString visible(QString s)
{
    // The string is taken by value, so the replacements change only this copy; "8\r" comes out as
    // 8 followed by a backslash and r, which is how the "ten columns, CR LF" row spells the
    // carriage return kept in column 10.
    return s.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// Summarises only the first count entries, so the empty spare slot that read leaves after the last
// field never shows up in the comparison.
QStringList summary(const std::vector<ConfigField> &fields, qint32 count)
{
    QStringList out;
    for (qint32 i = 0; i < count; ++i) {
        const ConfigField &f = fields[std::size_t(i)];
        // Each field becomes name|nick|column 9|column 10|flag, with columns 3 to 8 left out and
        // the display flag written as 1 or 0; "Title:title:a:b:c:d:SEARCH:SHOW:x" gives
        // "Title|title|x||1".
        out.append(visible(f.szFieldName + u'|' + f.szNickName + u'|' + f.szColumn9 + u'|' + f.szColumn10 + u'|'
                           + (f.bDisplayed ? u'1' : u'0')));
    }
    return out;
}

// Builds count well-formed lines named Field0, Field1 and so on, each with SEARCH in column 7, so
// every line yields one displayed field; count 3 gives three lines and three fields.
QString fieldLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Field%1:f%1:a:b:c:d:SEARCH:SHOW:x\n").arg(i);
    return text;
}

// Expected entries of describe(prompt). The failedLoadMessages rows show when each applies:
// kParseMessage where fewer than seven colons start a field or no field is found at all, and
// kNoEighthColonMessage where seven colons are found but the eighth never comes.
const QString kParseMessage = failure(QStringLiteral("Error parsing config file"), QStringLiteral("Config Error"));
const QString kNoEighthColonMessage = failure(QStringLiteral("1002"), QStringLiteral("Error Parsing Config File"));

} // namespace

// The data-driven slots come in pairs: each foo_data() fills the rows that QTest feeds to foo()
// through QFETCH.
class TestMetadataFormat : public QObject
{
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void everyColumnInItsMember();
    void failedLoadMessages_data();
    void failedLoadMessages();
    void listGrowsByTenAndIsCutAtTheEnd_data();
    void listGrowsByTenAndIsCutAtTheEnd();
    void lengthLimitOf16BitPositions();
    void accessorsBeforeAnyLoad();
    void displayFlags();
    void badInput_data();
    void badInput();
};

// Each row pairs a config text with the summaries of the fields read from it, in file order.
void TestMetadataFormat::columns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("CR LF line, SEARCH")
        << QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:x\r\n") << QStringList{QStringLiteral("Title|title|x||1")};
    // Upper-case HIDE in column 8 drops the whole line. The next row shows that lower-case hide
    // keeps the field and lower-case search leaves its flag at 0, so both words are matched
    // case-sensitively.
    QTest::newRow("HIDE drops the line")
        << QStringLiteral("Title:title:a:b:c:d:SEARCH:HIDE:x\r\n") << QStringList{};
    QTest::newRow("lower-case search and hide")
        << QStringLiteral("Title:title:a:b:c:d:search:hide:x\n") << QStringList{QStringLiteral("Title|title|x||0")};
    // With ten columns the carriage return stays at the end of column 10 ("8\r"), whereas the
    // nine-column rows lose it from column 9.
    QTest::newRow("ten columns, CR LF") << QStringLiteral("A:a:1:2:3:4:5:6:7:8\r\n")
                                        << QStringList{QStringLiteral("A|a|7|8\\r|0")};
    QTest::newRow("ten columns, LF") << QStringLiteral("A:a:1:2:3:4:5:6:7:8\n")
                                     << QStringList{QStringLiteral("A|a|7|8|0")};
    // Only the first nine colons split the line; everything after the ninth, colons included, is
    // column 10.
    QTest::newRow("column 10 keeps further colons") << QStringLiteral("A:a:1:2:3:4:5:6:7:8:9\n")
                                                    << QStringList{QStringLiteral("A|a|7|8:9|0")};
    QTest::newRow("last line without line feed")
        << QStringLiteral("A:a:1:2:3:4:5:6:x\nB:b:1:2:3:4:SEARCH:6:nine")
        << QStringList{QStringLiteral("A|a|x||0"), QStringLiteral("B|b|nine||1")};
    QTest::newRow("last line ten columns without line feed")
        << QStringLiteral("B:b:1:2:3:4:5:6:nine:ten") << QStringList{QStringLiteral("B|b|nine|ten|0")};
    QTest::newRow("column 9 loses a trailing blank")
        << QStringLiteral("A:a:1:2:3:4:5:6:x \n") << QStringList{QStringLiteral("A|a|x||0")};
    QTest::newRow("column 9 loses a last character above 175")
        << QStringLiteral("A:a:1:2:3:4:5:6:Caf\u00e9\n") << QStringList{QStringLiteral("A|a|Caf||0")};
    // The eighth colon may end the text: column 9 is then empty and the load still completes.
    QTest::newRow("eighth colon as the last character")
        << QStringLiteral("A:a:1:2:3:4:5:6:") << QStringList{QStringLiteral("A|a|||0")};
    QTest::newRow("column 9 empty") << QStringLiteral("A:a:1:2:3:4:5:6:\nB:b:1:2:3:4:5:6:\r\n")
                                    << QStringList{QStringLiteral("A|a|||0"), QStringLiteral("B|b|||0")};
    // Blanks are not trimmed from names or from the start of column 9. " SEARCH" with its leading
    // blank does not set the flag, so the field is read as "A ", " a ", " x" with flag 0.
    QTest::newRow("blanks are part of the values")
        << QStringLiteral("A : a :1:2:3:4: SEARCH:6: x\n") << QStringList{QStringLiteral("A | a | x||0")};
    // Lines starting with #, *, a tab, a blank, ")" or nothing at all are skipped wherever they
    // stand, including a final comment line without a line feed.
    QTest::newRow("comment and blank lines anywhere")
        << QStringLiteral("# head\n* star\nA:a:1:2:3:4:5:6:x\n\n\tTab:t:1:2:3:4:5:6:x\n Blank:b:1:2:3:4:5:6:x\n"
                          "\r\n#mid\nB:b:1:2:3:4:SEARCH:6:y\n)paren:p:1:2:3:4:5:6:x\n# tail")
        << QStringList{QStringLiteral("A|a|x||0"), QStringLiteral("B|b|y||1")};
    // Colons are counted across line feeds: A's line has five, "5:6:x" adds two, and "B:" gives
    // the eighth. Column 9 is therefore "b" and column 10 the rest of B's line, so only one field
    // is read.
    QTest::newRow("too few colons run on into the next lines")
        << QStringLiteral("A:a:1:2:3:4\n5:6:x\nB:b:1:2:3:4:5:6:y\n")
        << QStringList{QStringLiteral("A|a|b|1:2:3:4:5:6:y|0")};
    // Fields are neither sorted nor merged: the second Z is a separate field with its own flag.
    QTest::newRow("file order, duplicates kept")
        << QStringLiteral("Z:z:1:2:3:4:SEARCH:6:x\nA:a:1:2:3:4:5:6:x\nZ:z:1:2:3:4:5:6:x\n")
        << QStringList{QStringLiteral("Z|z|x||1"), QStringLiteral("A|a|x||0"), QStringLiteral("Z|z|x||0")};
}

void TestMetadataFormat::columns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);

    std::vector<ConfigField> list;
    // Starts at -1 so the comparisons prove that read sets count rather than leaving it untouched.
    qint32 count = -1;
    QCOMPARE(ConfigFileFormat::read(text, list, count), ConfigFileFormat::Outcome::Complete);
    QCOMPARE(summary(list, count), fields);
    // Exactly one empty spare slot after the last field.
    QCOMPARE(list.size(), std::size_t(count) + 1);
    QCOMPARE(list.back().szFieldName, QString());
    QVERIFY(!list.back().bDisplayed);

    // The recorder stays installed for the rest of the slot, so any message the load shows is
    // captured; the last check requires that there were none.
    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Metadata meta;
    QVERIFY(MetadataInternals::parseConfigFile(meta, text));
    QCOMPARE(meta.countFields, qint32(fields.size()));
    // After a successful load the list is cut to countFields + 1 entries, so the highest index it
    // reports equals the field count.
    QCOMPARE(meta.returnNumberOfFields(), qint16(fields.size()));
    // Index countFields is the spare slot: it is within range and reads as empty.
    QCOMPARE(meta.returnFieldName(meta.countFields), QString());
    QCOMPARE(meta.returnFieldNickName(meta.countFields), QString());
    QCOMPARE(describe(prompt), QStringList{});
}

void TestMetadataFormat::everyColumnInItsMember()
{
    std::vector<ConfigField> list;
    qint32 count = 0;
    // Every column holds a different value, so a value landing in the wrong member shows up.
    // SEARCH in column 7 sets bDisplayed even though column 8 is neither SHOW nor HIDE.
    QCOMPARE(ConfigFileFormat::read(QStringLiteral("one:two:three:four:five:six:SEARCH:eight:nine:ten\n"), list, count),
             ConfigFileFormat::Outcome::Complete);
    QCOMPARE(count, 1);
    const ConfigField &f = list.front();
    const QStringList stored{f.szFieldName, f.szNickName, f.szColumn3, f.szColumn4, f.szColumn5,
                             f.szColumn6,   f.szSearchFlag, f.szHideFlag, f.szColumn9, f.szColumn10};
    QCOMPARE(stored, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                  QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six"),
                                  QStringLiteral("SEARCH"), QStringLiteral("eight"), QStringLiteral("nine"),
                                  QStringLiteral("ten")}));
    QVERIFY(f.bDisplayed);
}

void TestMetadataFormat::failedLoadMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("namesKept");

    // An empty text, or one with nothing but comment and blank lines, yields no field and so fails
    // with the general parse message.
    QTest::newRow("empty text") << QString() << kParseMessage << QStringList{};
    QTest::newRow("only comment lines") << QStringLiteral("# one\n* two\n\n  \n") << kParseMessage << QStringList{};
    // There are only three colons before the line feed and none after it; fewer than seven colons
    // gives the general message, not the numbered one.
    QTest::newRow("colon missing among the first seven") << QStringLiteral("A:a:1:2\n") << kParseMessage
                                                         << QStringList{};
    // B's line has five colons and "5:6:y" two more, seven in all. No eighth follows, so the
    // numbered message is shown and A, read before, is kept.
    QTest::newRow("no eighth colon anywhere after a short line")
        << QStringLiteral("A:a:1:2:3:4:5:6:x\nB:b:1:2:3:4\n5:6:y\n") << kNoEighthColonMessage
        << QStringList{QStringLiteral("A")};
    QTest::newRow("no eighth colon on the last line")
        << QStringLiteral("A:a:1:2:3:4:5:6:x\nB:b:1:2:3:4:5:6\n") << kNoEighthColonMessage
        << QStringList{QStringLiteral("A")};
    // "C:c" has a single colon, so the general message is shown, but A and B, already read, stay
    // in the list.
    QTest::newRow("fields before a malformed line are kept")
        << QStringLiteral("A:a:1:2:3:4:5:6:x\nB:b:1:2:3:4:5:6:y\nC:c\n") << kParseMessage
        << QStringList{QStringLiteral("A"), QStringLiteral("B")};
}

void TestMetadataFormat::failedLoadMessages()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QStringList, namesKept);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Metadata meta;
    QVERIFY(!MetadataInternals::parseConfigFile(meta, text));
    QCOMPARE(describe(prompt), QStringList{message});
    // countFields counts only the fields read before the bad line.
    QCOMPARE(meta.countFields, qint32(namesKept.size()));
    for (qint32 i = 0; i < namesKept.size(); ++i)
        QCOMPARE(meta.returnFieldName(i), namesKept[i]);
    // The list is not cut after a failure: it keeps its working capacity.
    QCOMPARE(meta.returnNumberOfFields(), qint16(10));
    // Index 10, the top of the working capacity, is still readable and empty.
    QCOMPARE(meta.returnFieldName(10), QString());
}

void TestMetadataFormat::listGrowsByTenAndIsCutAtTheEnd_data()
{
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<int>("workingCapacity"); // highest index while loading

    // The list starts with highest index 10 and grows by ten whenever the field count reaches the
    // highest index, so one slot beyond the fields is always free. 9 fields keep 10, 10 fields
    // need 20, 19 keep 20 and 20 need 30.
    QTest::newRow("9 fields") << 9 << 10;
    QTest::newRow("10 fields") << 10 << 20;
    QTest::newRow("19 fields") << 19 << 20;
    QTest::newRow("20 fields") << 20 << 30;
}

void TestMetadataFormat::listGrowsByTenAndIsCutAtTheEnd()
{
    QFETCH(int, fieldCount);
    QFETCH(int, workingCapacity);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Metadata meta;
    QVERIFY(MetadataInternals::parseConfigFile(meta, fieldLines(fieldCount)));
    QCOMPARE(meta.countFields, fieldCount);
    QCOMPARE(meta.returnNumberOfFields(), qint16(fieldCount));
    // The last field read is at fieldCount - 1 and the spare slot is at fieldCount; one beyond
    // that raises SubscriptOutOfRange.
    QCOMPARE(meta.returnFieldName(fieldCount - 1), QStringLiteral("Field%1").arg(fieldCount - 1));
    QCOMPARE(meta.returnFieldName(fieldCount), QString());
    QCOMPARE(errorNumberOf([&] { meta.returnFieldName(fieldCount + 1); }), ErrorNumber::SubscriptOutOfRange);

    // A failing line after them shows the capacity the list had grown to.
    QVERIFY(!MetadataInternals::parseConfigFile(meta, fieldLines(fieldCount) + QStringLiteral("broken\n")));
    // The same Metadata is loaded again. "broken" has no colon and fails after all the good lines,
    // so the count is right but the list keeps its working size instead of being cut.
    QCOMPARE(meta.countFields, fieldCount);
    QCOMPARE(meta.returnNumberOfFields(), qint16(workingCapacity));
    QCOMPARE(meta.returnFieldName(workingCapacity), QString());
    QCOMPARE(errorNumberOf([&] { meta.returnFieldName(workingCapacity + 1); }), ErrorNumber::SubscriptOutOfRange);
}

void TestMetadataFormat::lengthLimitOf16BitPositions()
{
    const QString line = QStringLiteral("A:a:1:2:3:4:5:6:x\n");
    QString text;
    // The line is 18 characters, so 1820 lines fill 32760 characters and the loop stops; the seven
    // # that follow bring the text to exactly 32767.
    while (text.size() + line.size() <= 32767)
        text += line;
    text += QString(32767 - text.size(), u'#'); // a comment line fills up to the limit
    QCOMPARE(text.size(), 32767);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Metadata meta;
    QVERIFY(MetadataInternals::parseConfigFile(meta, text));
    // 32767 / 18 is 1820, the number of whole lines, since the trailing run of # is a comment
    // line.
    QCOMPARE(meta.countFields, qint32(32767 / line.size()));
    QCOMPARE(describe(prompt), QStringList{});

    // 1820 still fits the qint16 that returnNumberOfFields returns.
    const qint16 highest = meta.returnNumberOfFields();
    QCOMPARE(highest, qint16(meta.countFields));

    // A text that cannot be read at all fails before the new list is made:
    // the count is reset, the list of the previous load stays as it was.
    QVERIFY(!MetadataInternals::parseConfigFile(meta, text + u'#'));
    // One character more, 32768 in all, fails with the general parse message.
    QCOMPARE(describe(prompt), QStringList{kParseMessage});
    QCOMPARE(meta.countFields, 0);
    QCOMPARE(meta.returnNumberOfFields(), highest);
    QCOMPARE(meta.returnFieldName(0), QStringLiteral("A"));

    // Without a previous load there is still no list at all.
    Metadata fresh;
    // The same overlong text on a fresh object leaves it with no list, so even the count accessor
    // raises.
    QVERIFY(!MetadataInternals::parseConfigFile(fresh, text + u'#'));
    QCOMPARE(errorNumberOf([&] { fresh.returnNumberOfFields(); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { fresh.returnFieldName(0); }), ErrorNumber::SubscriptOutOfRange);
}

void TestMetadataFormat::accessorsBeforeAnyLoad()
{
    // Before any load, countFields is 0 and numDisplay answers 0, but every accessor that touches
    // the list raises SubscriptOutOfRange, even at index 0.
    Metadata meta;
    QCOMPARE(meta.countFields, 0);
    QCOMPARE(meta.numDisplay(), 0);
    QCOMPARE(errorNumberOf([&] { meta.returnFieldName(0); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { meta.returnFieldNickName(0); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { meta.returnDisplay(0); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { meta.setDisplay(0, true); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { meta.returnNumberOfFields(); }), ErrorNumber::SubscriptOutOfRange);
}

void TestMetadataFormat::displayFlags()
{
    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Metadata meta;
    QVERIFY(MetadataInternals::parseConfigFile(meta, QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:x\n")));
    // numDisplay counts the fields below countFields whose display flag is set; the single SEARCH
    // field gives 1.
    QCOMPARE(meta.numDisplay(), 1);
    QVERIFY(meta.returnDisplay(0));
    meta.setDisplay(0, false);
    QCOMPARE(meta.numDisplay(), 0);
    QVERIFY(!meta.returnDisplay(0));

    // The spare slot can be flagged, but only fields below countFields count.
    meta.setDisplay(1, true);
    // Index 1 is the spare slot. Setting its flag works, but numDisplay stays 0 because only
    // indices below countFields are counted.
    QCOMPARE(meta.numDisplay(), 0);
    QCOMPARE(errorNumberOf([&] { meta.returnDisplay(-1); }), ErrorNumber::SubscriptOutOfRange);
    // After this load the highest index is 1, so 2 is out of range for setDisplay just as -1 is
    // for returnDisplay.
    QCOMPARE(errorNumberOf([&] { meta.setDisplay(2, true); }), ErrorNumber::SubscriptOutOfRange);
}

void TestMetadataFormat::badInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("names"); // of the fields read, in order
    QTest::addColumn<int>("highestIndex"); // of the list afterwards; -1: no list was made

    // Every 256 characters the same run of all 256 codes: a line feed at 83
    // and a colon at 195 of each run. The first line starts with a control
    // character and is dropped; every later line starts with "/". A field
    // takes eight colons, so eight runs: two fields, each named by the 111
    // characters from 84 to the first colon; the second field's ninth
    // column runs to the end of the text.
    QByteArray binary;
    // 4096 bytes make sixteen runs of 256.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37 + 11) % 256));
    // fromLatin1 turns each byte into the character with the same code, so the expected name is
    // taken from the bytes exactly as the text is built from them.
    const QString binaryName = QString::fromLatin1(binary.mid(84, 111));
    QTest::newRow("binary") << QString::fromLatin1(binary) << true << QStringList{}
                            << QStringList{binaryName, binaryName} << 2;
    // "B:b:1:2:3" has only four colons before the text ends. This gives the general message, keeps
    // A, and leaves the list at its working highest index 10.
    QTest::newRow("truncated in the middle of a line")
        << QStringLiteral("A:a:1:2:3:4:5:6:x\nB:b:1:2:3") << false << QStringList{kParseMessage}
        << QStringList{QStringLiteral("A")} << 10;
    // Eight empty columns, an empty ninth and the other 991 colons in the tenth.
    QTest::newRow("only colons") << QString(1000, u':') << true << QStringList{} << QStringList{QString()} << 1;
    // Every line is empty and skipped, so no field is found; the list was already made, hence
    // highest index 10.
    QTest::newRow("only line feeds") << QString(1000, u'\n') << false << QStringList{kParseMessage} << QStringList{}
                                     << 10;
    // 100000 characters is past the 32767 limit, so the load fails before any list is made.
    QTest::newRow("enormous") << QString(100000, u'A') << false << QStringList{kParseMessage} << QStringList{}
                              << -1;
    // The line of NUL characters starts with a control character: dropped.
    QTest::newRow("NUL characters") << QStringLiteral("A:a:1:2:3:4:5:6:x\n") + QString(10, QChar(0)) << true
                                    << QStringList{} << QStringList{QStringLiteral("A")} << 1;
}

void TestMetadataFormat::badInput()
{
    QFETCH(QString, text);
    QFETCH(bool, loaded);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, names);
    QFETCH(int, highestIndex);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Metadata meta;
    QCOMPARE(MetadataInternals::parseConfigFile(meta, text), loaded);
    QCOMPARE(describe(prompt), messages);
    QCOMPARE(meta.countFields, qint32(names.size()));
    // -1 marks rows where no list exists, so even the count accessor must raise and nothing more
    // can be read.
    if (highestIndex < 0) {
        QCOMPARE(errorNumberOf([&] { meta.returnNumberOfFields(); }), ErrorNumber::SubscriptOutOfRange);
        return;
    }
    QCOMPARE(meta.returnNumberOfFields(), qint16(highestIndex));
    // The fields read, then empty slots up to the highest index.
    QStringList listed;
    for (qint32 i = 0; i <= highestIndex; ++i)
        listed.append(meta.returnFieldName(i));
    // The expected names are padded with empty strings up to highestIndex + 1 entries; the
    // truncated row gives "A" followed by ten empty names for indices 0 to 10.
    QCOMPARE(listed, names + QList<QString>(highestIndex + 1 - names.size()));
    // One past the highest index must raise.
    QCOMPARE(errorNumberOf([&] { meta.returnFieldName(highestIndex + 1); }), ErrorNumber::SubscriptOutOfRange);
}

QTEST_GUILESS_MAIN(TestMetadataFormat)
#include "tst_metadata_format.moc"
