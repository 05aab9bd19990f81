#pragma once

#include <QtGlobal>

#include <memory>

// How many pages of compound objects may be made, over all levels of every
// favourite that draws on the budget. A page that is a compound object at an
// address of its own nests without repeating itself, so that a few pages a
// level multiply up to the nesting limit (3 a level make some 10,000 pages a
// favourite, 4 a level 87,000), and every favourite built that way multiplies
// it again. The loading of My Favorites gives all its favourites one budget
// (ScopedPageBudget), so that the requests and memory of an import stay
// bounded however many favourites fan out; a favourite made outside a
// loading has one of its own. Real compound objects have up to a few
// thousand pages.
class PageBudget
{
public:
    static constexpr qint32 MostPages = 10000;

    // What a favourite about to make its pages draws on: the budget in force,
    // else a fresh one of its own.
    static std::shared_ptr<PageBudget> forFavourite();

    bool spent() const { return m_pages >= MostPages; }
    void takePage() { ++m_pages; }
    // True the first time only: reaching the bound is said once.
    bool firstToReport();

private:
    qint32 m_pages = 0;
    bool m_reported = false;
};

// One budget for every favourite made while it lives; the one in force
// before comes back afterwards.
class ScopedPageBudget
{
public:
    ScopedPageBudget();
    ~ScopedPageBudget();
    ScopedPageBudget(const ScopedPageBudget &) = delete;
    ScopedPageBudget &operator=(const ScopedPageBudget &) = delete;

private:
    std::shared_ptr<PageBudget> m_previous;
};
