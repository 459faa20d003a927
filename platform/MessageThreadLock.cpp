#include "MessageThreadLock.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
    // Lock objects live as long as the process: the pool is never destroyed, not even at exit, when the
    // message thread may still be signalling one of them.
    class LockPool
    {
    public:
        static LockPool& get()
        {
            static auto* pool = new LockPool();
            return *pool;
        }

        juce::MessageManager::Lock& lend()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            juce::MessageManager::Lock* lock = nullptr;
            if (idle.empty())
            {
                lock = &locks.emplace_back();
            }
            else
            {
                lock = idle.back();
                idle.pop_back();
            }

            lent.push_back (lock);
            return *lock;
        }

        void giveBack (juce::MessageManager::Lock& lock)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            lent.erase (std::find (lent.begin(), lent.end(), &lock));

            // A released lock may hold its release still: it is never lent again.
            if (std::find (released.begin(), released.end(), &lock) == released.end())
                idle.push_back (&lock);
        }

        void releaseLent()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            for (auto* lock : lent)
            {
                lock->abort();
                if (std::find (released.begin(), released.end(), lock) == released.end())
                    released.push_back (lock);
            }
        }

    private:
        std::mutex mutex;
        std::deque<juce::MessageManager::Lock> locks;   // stable addresses; one per thread ever waiting at once
        std::vector<juce::MessageManager::Lock*> idle, lent, released;
    };
}

MessageThreadLock::MessageThreadLock() : lock (LockPool::get().lend())
{
    // enter() returns without the lock when its request cannot be posted, and does not say so. tryEnter()
    // waits just as long (only abort() ends its wait early, which only releaseWaiting calls) and tells.
    gained = lock.tryEnter();
}

MessageThreadLock::~MessageThreadLock()
{
    lock.exit();
    LockPool::get().giveBack (lock);
}

void MessageThreadLock::releaseWaiting()
{
    LockPool::get().releaseLent();
}
