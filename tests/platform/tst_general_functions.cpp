#include "platform/GeneralFunctions.h"
#include "platform/NumberedError.h"

#include <QTest>

using namespace GeneralFunctions;

class TestGeneralFunctions : public QObject
{
    Q_OBJECT
private slots:
    void getExtension_data();
    void getExtension();
    void getExtensionOverflowsBeyond16Bits();
    void isPrintable_data();
    void isPrintable();
    void isValidPage_data();
    void isValidPage();
    void stripComments_data();
    void stripComments();
    void stripCommentsOverflowsBeyond16Bits();
};

void TestGeneralFunctions::getExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("two extensions") << "archive.tar.gz" << "GZ";
    QTest::newRow("no dot") << "README" << "";
    QTest::newRow("ends in a dot") << "name." << "";
    QTest::newRow("mixed case") << "/abc/object/12.Xml" << "XML";
    QTest::newRow("dot only in a folder") << "http://host.example/images/photo" << "EXAMPLE/IMAGES/PHOTO";
    QTest::newRow("query after the name") << "http://h/a.jpg?x=1.5" << "5";
    QTest::newRow("empty") << "" << "";
}

void TestGeneralFunctions::getExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(GeneralFunctions::getExtension(name), extension);
}

void TestGeneralFunctions::getExtensionOverflowsBeyond16Bits()
{
    // A dot at position 32,767 is the last one a 16-bit position can hold.
    QCOMPARE(GeneralFunctions::getExtension(QString(32766, u'a') + QStringLiteral(".png")), QStringLiteral("PNG"));
    try {
        GeneralFunctions::getExtension(QString(32767, u'a') + QStringLiteral(".png"));
        QFAIL("a dot beyond position 32,767 must overflow");
    } catch (const NumberedError &error) {
        QCOMPARE(error.number(), ErrorNumber::Overflow);
        QCOMPARE(error.description(), QStringLiteral("Overflow"));
    }
}

void TestGeneralFunctions::isPrintable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("printable");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("two characters") << "ab" << false;
    QTest::newRow("space 32") << " " << false;
    QTest::newRow("tab") << "\t" << false;
    QTest::newRow("carriage return") << "\r" << false;
    QTest::newRow("line feed") << "\n" << false;
    QTest::newRow("exclamation 33") << "!" << false;
    QTest::newRow("right parenthesis 41") << ")" << false;
    QTest::newRow("asterisk 42") << "*" << true;
    QTest::newRow("letter") << "a" << true;
    QTest::newRow("tilde 126") << "~" << true;
    QTest::newRow("euro sign, code 128") << QString(QChar(0x20AC)) << true;
    QTest::newRow("macron 175") << QString(QChar(0xAF)) << true;
    QTest::newRow("degree sign 176") << QString(QChar(0xB0)) << false;
    QTest::newRow("e acute 233") << QString(QChar(0xE9)) << false;
    QTest::newRow("outside the code page counts as ?") << QString(QChar(0x4E2D)) << true;
}

void TestGeneralFunctions::isPrintable()
{
    QFETCH(QString, text);
    QFETCH(bool, printable);
    QCOMPARE(GeneralFunctions::isPrintable(text), printable);
}

void TestGeneralFunctions::isValidPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain page") << "<html><!--start of data-->0 1 0</html>" << true;
    QTest::newRow("404 Not Found in lower case") << "<h1>404 not found</h1>" << false;
    QTest::newRow("404 Not Found") << "<title>404 Not Found</title>" << false;
    QTest::newRow("HTTP 404 - File not found") << "The page says HTTP 404 - File not found." << false;
    QTest::newRow("404 only as a number") << "<!--start of data-->0 404 0" << true;
}

void TestGeneralFunctions::isValidPage()
{
    QFETCH(QString, page);
    QFETCH(bool, valid);
    QCOMPARE(GeneralFunctions::isValidPage(page), valid);
}

void TestGeneralFunctions::stripComments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("comments and blanks anywhere")
        << "# head\nA:a\n* star\n\n  indented\n\tTab\r\nB:b\n" << "A:a\nB:b\n";
    QTest::newRow("line of only a carriage return") << "A\n\r\nB\n" << "A\nB\n";
    QTest::newRow("last line without a line feed") << "# c\nlast" << "last";
    QTest::newRow("only comments") << "#1\n#2\n" << "";
    QTest::newRow("first character below 42") << "(x\n)y\n*z\n+w\n" << "+w\n";
    QTest::newRow("first character 176 and above") << QString::fromUtf8("°x\nÀy\nok\n") << "ok\n";
}

void TestGeneralFunctions::stripComments()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(GeneralFunctions::stripComments(text), kept);
}

void TestGeneralFunctions::stripCommentsOverflowsBeyond16Bits()
{
    QCOMPARE(GeneralFunctions::stripComments(QString(32767, u'x')).size(), 32767);
    QVERIFY_THROWS_EXCEPTION(NumberedError, GeneralFunctions::stripComments(QString(32768, u'x')));
}

QTEST_GUILESS_MAIN(TestGeneralFunctions)
#include "tst_general_functions.moc"
