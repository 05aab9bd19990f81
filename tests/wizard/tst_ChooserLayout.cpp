// The chooser's resize rules, in twips: the figures at the design size, the
// first run against later runs, the silent stop at a negative size, and the
// place of cbView.

#include "wizard/ChooserLayout.h"

#include <QRect>
#include <QtTest>

using ChooserLayout::Rects;

namespace {

constexpr int HeaderHeight = 360; // tabChoose's row of tab headers in these tests

using Member = TwipsRect Rects::*;

// Maps each control's name to its member of Rects, so table rows can name controls as strings and
// differences can walk all fourteen in one fixed order.
const QList<QPair<const char *, Member>> &controls()
{
    static const QList<QPair<const char *, Member>> all{
        {"lblInstructions", &Rects::lblInstructions},
        {"cbCollection", &Rects::cbCollection},
        {"lblInstructions2", &Rects::lblInstructions2},
        {"tabChoose", &Rects::tabChoose},
        {"lvIcons", &Rects::lvIcons},
        {"cbView", &Rects::cbView},
        {"lbFields", &Rects::lbFields},
        {"cmdSelectAll", &Rects::cmdSelectAll},
        {"cmdClearAll", &Rects::cmdClearAll},
        {"cmdExpand", &Rects::cmdExpand},
        {"cmdPrev", &Rects::cmdPrev},
        {"cmdNext", &Rects::cmdNext},
        {"cmdFinish", &Rects::cmdFinish},
        {"cmdCancel", &Rects::cmdCancel},
    };
    return all;
}

// TwipsRect and QRect share left, top, width and height, so QCOMPARE can print a mismatch as a
// QRect.
QRect asRect(const TwipsRect &r)
{
    return QRect(r.left, r.top, r.width, r.height);
}

TwipsRect fromRect(const QRect &r)
{
    return {r.left(), r.top(), r.width(), r.height()};
}

// Linear search over controls(); an unknown name ends the process through qFatal, and the return
// after it only satisfies the return type.
Member memberNamed(const QString &name)
{
    for (const auto &[controlName, member] : controls()) {
        if (name == QLatin1String(controlName))
            return member;
    }
    qFatal("no such control");
    return nullptr;
}

// The layout as it stands after the form has loaded and been resized once.
Rects laidOut(int width, int height)
{
    const Rects first = ChooserLayout::layout(width, height, ChooserLayout::designRects(), HeaderHeight);
    // Two passes because the first measures the lists' width from the design left 240 and only
    // later passes use the moved left 140; at 8268 by 7920 the width goes 7728, then 7828.
    return ChooserLayout::layout(width, height, first, HeaderHeight);
}

} // namespace

namespace {

QString describe(const TwipsRect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// One line per control that differs, naming it and both places.
QStringList differences(const Rects &actual, const Rects &expected)
{
    QStringList lines;
    for (const auto &[controlName, member] : controls()) {
        if (actual.*member != expected.*member)
            lines.append(QLatin1String(controlName) + QStringLiteral(": ") + describe(actual.*member)
                         + QStringLiteral(" instead of ") + describe(expected.*member));
    }
    return lines;
}

} // namespace

// Comparing against an empty list makes a failure print every differing control at once instead of
// stopping at the first.
#define COMPARE_RECTS(actual, expected) QCOMPARE(differences((actual), (expected)), QStringList{})

class TestChooserLayout : public QObject
{
    Q_OBJECT

private slots:
    void designPlaces_data();
    void designPlaces();
    void firstRunAtDesignSize_data();
    void firstRunAtDesignSize();
    void laterRunsUseTheMovedListLeft();
    void buttonRowsKeepTheirGaps_data();
    void buttonRowsKeepTheirGaps();
    void stopsAtTheFirstNegativeSize_data();
    void stopsAtTheFirstNegativeSize();
    void zeroListHeightStillCompletes();
    void growingAgainAfterAStopLaysOutFully();
    void viewComboBesideTheButtons_data();
    void viewComboBesideTheButtons();
};

// The designed rectangles before any layout run; lvIcons, cbView and lbFields are placed relative
// to the tab control, the other controls relative to the form.
void TestChooserLayout::designPlaces_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");

    QTest::newRow("lblInstructions") << "lblInstructions" << QRect(120, 120, 1335, 255);
    QTest::newRow("cbCollection") << "cbCollection" << QRect(1500, 120, 3855, 315);
    QTest::newRow("lblInstructions2") << "lblInstructions2" << QRect(120, 480, 5535, 255);
    QTest::newRow("tabChoose") << "tabChoose" << QRect(120, 840, 8055, 6375);
    QTest::newRow("lvIcons") << "lvIcons" << QRect(240, 480, 7575, 5295);
    QTest::newRow("cbView") << "cbView" << QRect(5400, 5880, 2415, 315);
    QTest::newRow("lbFields") << "lbFields" << QRect(120, 600, 7695, 5010);
    // cbView's row, from the list's left edge.
    QTest::newRow("cmdSelectAll") << "cmdSelectAll" << QRect(360, 6720, 1575, 375);
    QTest::newRow("cmdClearAll") << "cmdClearAll" << QRect(1975, 6720, 1575, 375);
    // 200 below the designed tab control, right-aligned with it.
    QTest::newRow("cmdExpand") << "cmdExpand" << QRect(120, 7415, 1575, 375);
    QTest::newRow("cmdPrev") << "cmdPrev" << QRect(1795, 7415, 1575, 375);
    QTest::newRow("cmdNext") << "cmdNext" << QRect(3390, 7415, 1575, 375);
    QTest::newRow("cmdFinish") << "cmdFinish" << QRect(4985, 7415, 1575, 375);
    // Cancel's right edge 6600 + 1575 = 8175 meets the designed tab control's right edge 120 +
    // 8055.
    QTest::newRow("cmdCancel") << "cmdCancel" << QRect(6600, 7415, 1575, 375);
}

void TestChooserLayout::designPlaces()
{
    QFETCH(QString, control);
    QFETCH(QRect, place);
    QCOMPARE(asRect(ChooserLayout::designRects().*memberNamed(control)), place);
}

// What the first run at load makes of the design places.
void TestChooserLayout::firstRunAtDesignSize_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");

    QTest::newRow("lblInstructions unmoved") << "lblInstructions" << QRect(120, 120, 1335, 255);
    QTest::newRow("cbCollection unmoved") << "cbCollection" << QRect(1500, 120, 3855, 315);
    QTest::newRow("lblInstructions2 unmoved") << "lblInstructions2" << QRect(120, 480, 5535, 255);
    // Width 8268 - 150 and height 7920 - 840 - 375 - 300.
    QTest::newRow("tabChoose 8118 by 6405") << "tabChoose" << QRect(120, 840, 8118, 6405);
    // Width from the design left 240: 8118 - 240 - 150.
    QTest::newRow("lvIcons") << "lvIcons" << QRect(140, 480, 7728, 5170);
    QTest::newRow("lbFields on the list's place") << "lbFields" << QRect(140, 480, 7728, 5170);
    // List right edge 140 + 7728 = 7868, less cbView's width 2415; top 5840 puts it level with
    // cmdSelectAll at 840 + 5840 = 6680.
    QTest::newRow("cbView flush with the list's right edge") << "cbView" << QRect(5453, 5840, 2415, 315);
    // Centred in the band from the list's bottom (6490) to the tab's (7245).
    QTest::newRow("cmdSelectAll") << "cmdSelectAll" << QRect(260, 6680, 1575, 375);
    // Select All at 120 + 140 = 260, Clear All 40 after its right edge: 260 + 1575 + 40.
    QTest::newRow("cmdClearAll") << "cmdClearAll" << QRect(1875, 6680, 1575, 375);
    QTest::newRow("cmdExpand") << "cmdExpand" << QRect(120, 7445, 1575, 375);
    QTest::newRow("cmdPrev") << "cmdPrev" << QRect(1858, 7445, 1575, 375);
    QTest::newRow("cmdNext") << "cmdNext" << QRect(3453, 7445, 1575, 375);
    QTest::newRow("cmdFinish") << "cmdFinish" << QRect(5048, 7445, 1575, 375);
    // Cancel ends at the tab's right edge 8238; going left, gaps of 40, 20 and 20 give 5048, 3453
    // and 1858 for Finish, Next and Prev.
    QTest::newRow("cmdCancel") << "cmdCancel" << QRect(6663, 7445, 1575, 375);
}

void TestChooserLayout::firstRunAtDesignSize()
{
    QFETCH(QString, control);
    QFETCH(QRect, place);
    // A single run from the designed rectangles, unlike laidOut, so the lists still carry the
    // width measured from left 240.
    const Rects first = ChooserLayout::layout(ChooserLayout::DesignClientWidth, ChooserLayout::DesignClientHeight,
                                              ChooserLayout::designRects(), HeaderHeight);
    QCOMPARE(asRect(first.*memberNamed(control)), place);
}

// The second run starts from the list's new left (140), so the lists grow by
// 100 and cbView, flush with their right edge, follows; nothing else moves.
void TestChooserLayout::laterRunsUseTheMovedListLeft()
{
    const int w = ChooserLayout::DesignClientWidth;
    const int h = ChooserLayout::DesignClientHeight;
    const Rects first = ChooserLayout::layout(w, h, ChooserLayout::designRects(), HeaderHeight);
    const Rects second = ChooserLayout::layout(w, h, first, HeaderHeight);

    Rects expected = first;
    expected.lvIcons.width = 7828;
    expected.lbFields.width = 7828;
    expected.cbView.left = 5553;
    COMPARE_RECTS(second, expected);
    // A third run changes nothing: from the second on, the layout is a fixed point at a given
    // size.
    COMPARE_RECTS(ChooserLayout::layout(w, h, second, HeaderHeight), second);
}

void TestChooserLayout::buttonRowsKeepTheirGaps_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("aboveSelectAll"); // list bottom to cmdSelectAll
    QTest::addColumn<int>("belowSelectAll"); // cmdSelectAll to the tab control's bottom

    // Band at the design size: list bottom 840 + 480 + 5170 = 6490, tab bottom 7245, so 755 less
    // the button's 375 leaves 380, split 190 and 190.
    QTest::newRow("design size") << 8268 << 7920 << 360 << 190 << 190;
    QTest::newRow("wide and tall") << 12000 << 9000 << 360 << 190 << 190;
    // An odd band: the half twip goes below the buttons.
    QTest::newRow("odd band") << 9000 << 6000 << 345 << 182 << 183;
    QTest::newRow("no tab headers") << 9000 << 6000 << 0 << 10 << 10;
}

void TestChooserLayout::buttonRowsKeepTheirGaps()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, header);
    QFETCH(int, aboveSelectAll);
    QFETCH(int, belowSelectAll);

    const Rects r = ChooserLayout::layout(width, height, ChooserLayout::designRects(), header);
    QCOMPARE(r.tabChoose.width, width - 150);
    // The tab control fills the form less 150 across, and less its top 840, the bottom row's 375
    // and a further 300 down; at 8268 by 7920 that is 8118 by 6405.
    QCOMPARE(r.tabChoose.height, height - 840 - 375 - 300);
    // Bottom row: Cancel flush right, then gaps 40, 20, 20; Expand at the left.
    QCOMPARE(r.cmdCancel.right(), r.tabChoose.right());
    QCOMPARE(r.cmdCancel.top, r.tabChoose.bottom() + 200);
    QCOMPARE(r.cmdCancel.left - r.cmdFinish.right(), 40);
    QCOMPARE(r.cmdFinish.left - r.cmdNext.right(), 20);
    QCOMPARE(r.cmdNext.left - r.cmdPrev.right(), 20);
    QCOMPARE(r.cmdExpand.left, r.tabChoose.left);
    for (const TwipsRect &b : {r.cmdExpand, r.cmdPrev, r.cmdNext, r.cmdFinish})
        QCOMPARE(b.top, r.cmdCancel.top);
    // Second row: from the list's left edge, gap 40, centred below the list.
    const int listBottom = r.tabChoose.top + r.lvIcons.bottom();
    // lvIcons.left is relative to the tab control, so adding tabChoose.left gives the form
    // position where Select All starts.
    QCOMPARE(r.cmdSelectAll.left, r.tabChoose.left + r.lvIcons.left);
    QCOMPARE(r.cmdClearAll.left - r.cmdSelectAll.right(), 40);
    QCOMPARE(r.cmdClearAll.top, r.cmdSelectAll.top);
    QCOMPARE(r.cmdSelectAll.top - listBottom, aboveSelectAll);
    QCOMPARE(r.tabChoose.bottom() - r.cmdSelectAll.bottom(), belowSelectAll);
}

void TestChooserLayout::stopsAtTheFirstNegativeSize_data()
{
    QTest::addColumn<bool>("fromDesign"); // else from a laid-out form at the design size
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("tabChoose");
    QTest::addColumn<QRect>("lvIcons");

    // From a laid-out form: width 149 makes the tab width -1, the first size checked, so every
    // rectangle keeps its previous place.
    QTest::newRow("tab width negative: nothing moves")
        << false << 149 << 7920 << QRect(120, 840, 8118, 6405) << QRect(140, 480, 7828, 5170);
    // Width 150: the tab width 0 is kept, but the list's 0 - 140 - 150 is negative, so the run
    // stops there and the heights are untouched.
    QTest::newRow("tab width 0, list width negative")
        << false << 150 << 7920 << QRect(120, 840, 0, 6405) << QRect(140, 480, 7828, 5170);
    // From the design, 539 - 150 = 389 for the tab, but 389 - 240 - 150 = -1 for the list, so the
    // tab height stays at the designed 6375.
    QTest::newRow("first run, list width negative by the design left")
        << true << 539 << 7920 << QRect(120, 840, 389, 6375) << QRect(240, 480, 7575, 5295);
    // From the laid-out left 140 the same width gives 389 - 140 - 150 = 99; the height 1000 gives
    // a tab height of -515, so the heights stay.
    QTest::newRow("list width 99 from the moved left")
        << false << 539 << 1000 << QRect(120, 840, 389, 6405) << QRect(140, 480, 99, 5170);
    // Height 1514 gives a tab height of 1514 - 1515 = -1; the widths 5850 and 5560 are already set
    // when the run stops.
    QTest::newRow("tab height negative: buttons keep the last layout")
        << false << 6000 << 1514 << QRect(120, 840, 5850, 6405) << QRect(140, 480, 5560, 5170);
    // Height 1515: tab height 0, list height 0 - 1235 negative, 1235 being the gap between the
    // laid-out tab and list heights (6405 - 5170).
    QTest::newRow("tab height 0, list height negative")
        << false << 6000 << 1515 << QRect(120, 840, 5850, 0) << QRect(140, 480, 5560, 5170);
    // The list has not yet been moved to 140 when the run stops.
    QTest::newRow("first run, list height negative")
        << true << 8268 << 2749 << QRect(120, 840, 8118, 1234) << QRect(240, 480, 7728, 5295);
}

void TestChooserLayout::stopsAtTheFirstNegativeSize()
{
    QFETCH(bool, fromDesign);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, tabChoose);
    QFETCH(QRect, lvIcons);

    // Rows marked fromDesign start from designRects(), the others from two passes at 8268 by 7920;
    // every control but the two in the row is expected unchanged.
    const Rects previous = fromDesign ? ChooserLayout::designRects() : laidOut(8268, 7920);
    Rects expected = previous;
    expected.tabChoose = fromRect(tabChoose);
    expected.lvIcons = fromRect(lvIcons);
    COMPARE_RECTS(ChooserLayout::layout(width, height, previous, HeaderHeight), expected);
}

void TestChooserLayout::zeroListHeightStillCompletes()
{
    // Height 2750 leaves a tab height of 1235 and a list height of exactly 0, which is not
    // negative, so the buttons still move: Cancel at 840 + 1235 + 200 = 2275, Select All at 1320 +
    // 190 = 1510.
    const Rects r = ChooserLayout::layout(8268, 2750, laidOut(8268, 7920), HeaderHeight);
    QCOMPARE(asRect(r.tabChoose), QRect(120, 840, 8118, 1235));
    QCOMPARE(asRect(r.lvIcons), QRect(140, 480, 7828, 0));
    QCOMPARE(asRect(r.lbFields), QRect(140, 480, 7828, 0));
    QCOMPARE(asRect(r.cmdCancel), QRect(6663, 2275, 1575, 375));
    QCOMPARE(asRect(r.cmdSelectAll), QRect(260, 1510, 1575, 375));
}

// Shrinking below the minimum and growing again: the stop leaves nothing
// behind that a later complete run would not overwrite.
void TestChooserLayout::growingAgainAfterAStopLaysOutFully()
{
    const Rects before = laidOut(8268, 7920);
    // Height 1000 stops at the tab height, so the shrunk layout equals the one before.
    const Rects shrunk = ChooserLayout::layout(8268, 1000, before, HeaderHeight);
    COMPARE_RECTS(shrunk, before);
    // One run from the shrunk layout matches two from the design: tab 9850 by 7485, so Cancel at
    // 120 + 9850 - 1575 = 8395 and 840 + 7485 + 200 = 8525.
    const Rects grown = ChooserLayout::layout(10000, 9000, shrunk, HeaderHeight);
    COMPARE_RECTS(grown, laidOut(10000, 9000));
    QCOMPARE(asRect(grown.cmdCancel), QRect(8395, 8525, 1575, 375));
}

void TestChooserLayout::viewComboBesideTheButtons_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");

    QTest::newRow("design width: flush with the list") << 8268 << 5553;
    QTest::newRow("wide: flush with the list") << 12000 << 9285;
    // Clear All ends at 1875 + 1575 = 3450 in form coordinates; at 6185 the flush left 3470 is
    // 3590 in the form, 140 beyond it; at 6085 it is 3490, 40 beyond.
    QTest::newRow("flush, 140 beside Clear All") << 6185 << 3470;
    QTest::newRow("flush, just beside Clear All") << 6085 << 3370;
    // At 5000 the flush left would be 2285, over Clear All, so cbView stops at 3370, the left that
    // keeps 40 between them.
    QTest::newRow("narrow: beside Clear All, not over it") << 5000 << 3370;
}

void TestChooserLayout::viewComboBesideTheButtons()
{
    QFETCH(int, width);
    QFETCH(int, left);

    const Rects r = laidOut(width, 7920);
    QCOMPARE(asRect(r.cbView), QRect(left, 5840, 2415, 315));
    // On page 0 below the list and inside the tab control, level with the
    // buttons, whose left edges are in form coordinates.
    QVERIFY(r.cbView.top >= r.lvIcons.bottom());
    QVERIFY(r.cbView.bottom() <= r.tabChoose.height);
    QCOMPARE(r.cbView.top + r.tabChoose.top, r.cmdSelectAll.top);
    QVERIFY(r.cbView.left + r.tabChoose.left >= r.cmdClearAll.right() + 40);
}

QTEST_APPLESS_MAIN(TestChooserLayout)
#include "tst_ChooserLayout.moc"
