#pragma once

#include "platform/http/Inet.h"
#include "platform/http/Prefetcher.h"

// For the life of the guard the HTTP component fetches nothing ahead: a test
// that watches the server for the course's own requests, or for the moment
// one of them arrives, sees only those, each when the course asks for it.
class SequentialFetching
{
public:
    SequentialFetching() { Inet::instance().prefetcher().setEnabled(false); }
    ~SequentialFetching() { Inet::instance().prefetcher().setEnabled(true); }
    SequentialFetching(const SequentialFetching &) = delete;
    SequentialFetching &operator=(const SequentialFetching &) = delete;
};
