// What the library does when a host loads it: Vellora objects that are not
// given other pages get the wizard's Qt forms, and messages go to message
// boxes.

#include "core/DefaultScreens.h"
#include "wizard/QtScreens.h"

namespace {

const bool g_formsRegistered = [] {
    DefaultScreens::setMaker(&makeQtScreens);
    return true;
}();

} // namespace
