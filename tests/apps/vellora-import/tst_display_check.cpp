// Whether vellora-import may open its windows: decided from the environment
// before any application object exists.

#include "DisplayCheck.h"

#include <QtTest>

class TestDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void displayAvailable_data();
    void displayAvailable();
};

// Each row gives the platform name, the X11 display and the Wayland display, then the expected
// answer; the null `none` marks a column that is not set.
void TestDisplayCheck::displayAvailable_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("available");
    const QString none;
    QTest::newRow("nothing set") << none << none << none << false;
    QTest::newRow("X11 display") << none << QStringLiteral(":0") << none << true;
    QTest::newRow("Wayland display") << none << none << QStringLiteral("wayland-0") << true;
    // A platform of only a space gives no display, though nothing else is set either.
    QTest::newRow("platform blank") << QStringLiteral(" ") << none << none << false;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << none << none << true;
    QTest::newRow("offscreen with arguments") << QStringLiteral("offscreen:size=800x600") << none << none << true;
    QTest::newRow("minimal") << QStringLiteral("minimal") << none << none << true;
    // Naming xcb needs an X11 display: a Wayland display alone does not make it available.
    QTest::newRow("xcb without DISPLAY") << QStringLiteral("xcb") << none << QStringLiteral("wayland-0") << false;
    QTest::newRow("xcb with DISPLAY") << QStringLiteral("xcb") << QStringLiteral(":1") << none << true;
    QTest::newRow("wayland without WAYLAND_DISPLAY") << QStringLiteral("wayland") << QStringLiteral(":0") << none << false;
    QTest::newRow("wayland-egl with WAYLAND_DISPLAY") << QStringLiteral("wayland-egl") << none << QStringLiteral("w") << true;
    // For a semicolon list, one entry that can run is enough; here xcb runs on ":0".
    QTest::newRow("list, second can") << QStringLiteral("wayland;xcb") << QStringLiteral(":0") << none << true;
    QTest::newRow("list, none can") << QStringLiteral("wayland;xcb") << none << none << false;
}

void TestDisplayCheck::displayAvailable()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, available);
    // The leading `::` calls the free function rather than this slot of the same name.
    QCOMPARE(::displayAvailable({platform, display, wayland}), available);
}

// This main creates a QCoreApplication, so the test itself never needs a display.
QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_display_check.moc"
