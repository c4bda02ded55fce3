#pragma once

#include <QThreadPool>
#include <memory>
#include <utility>

// Lets go of data that may be large (a million rows take tens of megabytes, and handing their
// pages back holds a thread for several milliseconds): when this is the last reference, the
// data is freed on the thread pool rather than on the calling thread. Any other reference is
// simply dropped.
namespace PoolRelease {

template <typename T>
void release(std::shared_ptr<T> &&held)
{
    std::shared_ptr<T> last = std::move(held);
    if (last.use_count() != 1)
        return;
    QThreadPool::globalInstance()->start([last = std::move(last)]() mutable { last.reset(); });
}

// A value that owns large containers, moved to the pool and destroyed there.
template <typename T>
void destroy(T &&value)
{
    release(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
}

}  // namespace PoolRelease
