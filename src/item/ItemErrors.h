#pragma once

// Raised when an item is asked for something through a reference it does not
// have (no configuration, a page flagged to take its parent's metadata
// without a parent).
[[noreturn]] void raiseObjectNotSet();
