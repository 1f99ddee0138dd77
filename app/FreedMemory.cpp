#include "app/FreedMemory.h"

#include <QThreadPool>
#include <atomic>
#include <malloc.h>

namespace {

std::atomic_bool queued = false;

QThreadPool& pool()
{
    static QThreadPool threads;
    threads.setMaxThreadCount(1);
    return threads;
}

} // namespace

void returnFreedMemory()
{
    if (queued.exchange(true))
        return;
    pool().start([] {
        // Cleared first: memory freed while the heap is walked is returned by the next call.
        queued = false;
        malloc_trim(0);
    });
}
