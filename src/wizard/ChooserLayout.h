#pragma once

#include "wizard/TwipsRect.h"

// The geometry of the item and metadata chooser (frmWiz2): its design-time
// places and the rules that stretch the tab control and the two lists with
// the form and keep the buttons in two rows below the lists. Pure: no
// widgets, every length in twips.
namespace ChooserLayout {

constexpr int DesignClientWidth = 8268;
constexpr int DesignClientHeight = 7920;
constexpr int ButtonWidth = 1575;  // all seven buttons, set when the form loads
constexpr int ButtonHeight = 375;

// lvIcons, lbFields and cbView are measured from the top-left corner of
// tabChoose (tab headers included); every other control from the top-left
// corner of the form's client area. cmdSelectAll and cmdClearAll belong to the
// form but lie over tabChoose's lower band and must be drawn in front of it.
struct Rects
{
    TwipsRect lblInstructions;  // never moved
    TwipsRect cbCollection;     // never moved
    TwipsRect lblInstructions2; // never moved
    TwipsRect tabChoose;
    TwipsRect lvIcons;  // tab page 0
    TwipsRect cbView;   // tab page 0
    TwipsRect lbFields; // tab page 1
    TwipsRect cmdSelectAll;
    TwipsRect cmdClearAll;
    TwipsRect cmdExpand;
    TwipsRect cmdPrev;
    TwipsRect cmdNext;
    TwipsRect cmdFinish;
    TwipsRect cmdCancel;

    bool operator==(const Rects &) const = default;
};

// The places the form is designed with, for a client area of
// DesignClientWidth by DesignClientHeight. The buttons stand where the rules
// put them on the designed tab control.
Rects designRects();

// The rectangles after the resize rules for a client area of clientWidth by
// clientHeight, starting from `previous` (designRects() when the form loads,
// afterwards what the last call returned). tabHeaderHeight is the height of
// tabChoose's row of tab headers. Stops silently at the first rule that would
// give a negative width or height: what the earlier rules computed is kept,
// everything else stays as in `previous`.
Rects layout(int clientWidth, int clientHeight, const Rects &previous, int tabHeaderHeight);

} // namespace ChooserLayout
