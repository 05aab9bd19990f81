/*
 * Keeps one process-wide maker. make() calls it, or yields nullptr until setMaker has registered
 * one.
 */
#include "core/DefaultScreens.h"

namespace {
DefaultScreens::Maker g_maker = nullptr;
}

namespace DefaultScreens {

void setMaker(Maker maker)
{
    g_maker = maker;
}

std::shared_ptr<Screens> make()
{
    return g_maker ? g_maker() : nullptr;
}

} // namespace DefaultScreens
