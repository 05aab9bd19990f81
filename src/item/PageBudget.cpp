/*
 * Gives each favourite the scoped budget in force or a fresh one, and lets reaching the page limit
 * be reported once.
 */
#include "item/PageBudget.h"

#include <utility>

namespace {
// Set only while a ScopedPageBudget lives; empty otherwise.
std::shared_ptr<PageBudget> g_inForce;
} // namespace

std::shared_ptr<PageBudget> PageBudget::forFavourite()
{
    return g_inForce ? g_inForce : std::make_shared<PageBudget>();
}

bool PageBudget::firstToReport()
{
    return !std::exchange(m_reported, true);
}

ScopedPageBudget::ScopedPageBudget()
    : m_previous(std::exchange(g_inForce, std::make_shared<PageBudget>()))
{
}

ScopedPageBudget::~ScopedPageBudget()
{
    g_inForce = std::move(m_previous);
}
