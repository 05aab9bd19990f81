#include "wizard/ChooserLayout.h"

#include <algorithm>

namespace ChooserLayout {

namespace {

constexpr int WideGap = 40;   // cmdCancel to cmdFinish, cmdSelectAll to cmdClearAll
constexpr int NarrowGap = 20; // cmdFinish to cmdNext, cmdNext to cmdPrev

// The bottom row, right-aligned with the tab control and 200 below it, and
// cmdExpand alone at the tab control's left edge.
void placeBottomRow(Rects &r)
{
    r.cmdCancel.left = r.tabChoose.left + r.tabChoose.width - ButtonWidth;
    r.cmdCancel.top = r.tabChoose.top + r.tabChoose.height + 200;
    r.cmdFinish.left = r.cmdCancel.left - ButtonWidth - WideGap;
    r.cmdFinish.top = r.cmdCancel.top;
    r.cmdNext.left = r.cmdFinish.left - ButtonWidth - NarrowGap;
    r.cmdNext.top = r.cmdFinish.top;
    r.cmdPrev.top = r.cmdFinish.top;
    r.cmdPrev.left = r.cmdNext.left - ButtonWidth - NarrowGap;
    r.cmdExpand.left = r.tabChoose.left;
    r.cmdExpand.top = r.cmdFinish.top;
}

// cbView on page 0, on the row of cmdSelectAll and cmdClearAll: its top is
// theirs converted to the tab control's coordinates, its right edge flush with
// the list's, as designed; on a narrow form it moves right rather than over
// cmdClearAll.
void placeViewCombo(Rects &r)
{
    r.cbView.top = r.cmdSelectAll.top - r.tabChoose.top;
    const int besideClearAll = r.cmdClearAll.right() + WideGap - r.tabChoose.left;
    r.cbView.left = std::max(r.lvIcons.right() - r.cbView.width, besideClearAll);
}

TwipsRect button(int left, int top)
{
    return {left, top, ButtonWidth, ButtonHeight};
}

} // namespace

Rects designRects()
{
    Rects r;
    r.lblInstructions = {120, 120, 1335, 255};
    r.cbCollection = {1500, 120, 3855, 315};
    r.lblInstructions2 = {120, 480, 5535, 255};
    r.tabChoose = {120, 840, 8055, 6375};
    r.lvIcons = {240, 480, 7575, 5295};
    r.cbView = {5400, 5880, 2415, 315};
    r.lbFields = {120, 600, 7695, 5010};
    // The row of cmdSelectAll and cmdClearAll is cbView's row (5880 on the
    // page), starting at the list's left edge.
    r.cmdSelectAll = button(r.tabChoose.left + r.lvIcons.left, r.tabChoose.top + r.cbView.top);
    r.cmdClearAll = button(r.cmdSelectAll.right() + WideGap, r.cmdSelectAll.top);
    r.cmdExpand = button(0, 0);
    r.cmdPrev = button(0, 0);
    r.cmdNext = button(0, 0);
    r.cmdFinish = button(0, 0);
    r.cmdCancel = button(0, 0);
    placeBottomRow(r);
    return r;
}

Rects layout(int clientWidth, int clientHeight, const Rects &previous, int tabHeaderHeight)
{
    Rects r = previous;
    Rects done = previous; // the result up to the last rule that succeeded
    auto keep = [&] { done = r; };

    r.tabChoose.width = clientWidth - 150;
    if (r.tabChoose.width < 0)
        return done;
    keep();
    // Uses the list's left as it stands: the design's 240 on the first run,
    // so the list is 100 narrower then than after any later run.
    r.lvIcons.width = r.tabChoose.width - r.lvIcons.left - 150;
    if (r.lvIcons.width < 0)
        return done;
    keep();
    r.tabChoose.height = clientHeight - r.tabChoose.top - r.cmdFinish.height - 300;
    if (r.tabChoose.height < 0)
        return done;
    keep();
    r.lvIcons.height = r.tabChoose.height - tabHeaderHeight - r.cmdSelectAll.height - 500;
    if (r.lvIcons.height < 0)
        return done;

    r.lvIcons.left = r.tabChoose.left + 20;
    r.lbFields = r.lvIcons;
    placeBottomRow(r);

    // Centred in the band between the list's bottom edge and the tab
    // control's bottom edge; the band is never negative, so halving rounds down.
    const int listBottom = r.tabChoose.top + r.lvIcons.top + r.lvIcons.height;
    r.cmdSelectAll.top = listBottom + (r.tabChoose.bottom() - listBottom - r.cmdSelectAll.height) / 2;
    r.cmdSelectAll.left = r.tabChoose.left + r.lvIcons.left;
    r.cmdClearAll.top = r.cmdSelectAll.top;
    r.cmdClearAll.left = r.cmdSelectAll.left + ButtonWidth + WideGap;
    placeViewCombo(r);
    return r;
}

} // namespace ChooserLayout
