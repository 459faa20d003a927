// The one thread on which Core Audio property listeners are called, and the settling of delayed rate
// changes, which it also drives.
#include "WorldState.h"
#include "PlatformClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace sim::detail
{
    // Stops the notification thread while JUCE shuts down, before the message manager goes away.
    class ShutdownHook : public juce::DeletedAtShutdown
    {
    public:
        // Clears the flag under the mutex first, so that a later ensureNotificationThread may
        // install a new hook, then stops the thread without pumping messages, sleeping between
        // checks instead.
        ~ShutdownHook() override
        {
            auto& state = WorldState::get();
            {
                const std::lock_guard<std::mutex> guard (state.mutex);
                state.shutdownHookInstalled = false;
            }
            state.stopNotificationThread (false);
        }
    };

    // The loop calls this through settleRates while it holds the mutex, and the queue is read
    // under that same mutex.
    void WorldState::announce (AudioObjectID object, std::vector<AudioObjectPropertyAddress> addresses)
    {
        if (addresses.empty())
            return;

        // Each entry keeps the generation it was queued in; the loop stops delivering an entry
        // once the generation has moved on.
        queue.push_back ({ generation.load(), object, std::move (addresses) });
        ensureNotificationThread();
        wake.notify_all();
    }

    // Applies each pending rate whose due time on the platform clock has passed, announcing both
    // the nominal rate and the physical format for it. A rate not yet due keeps the thread started
    // and wakes it, so that it recomputes its wait.
    void WorldState::settleRates()
    {
        bool anyPending = false;
        const auto now = PlatformClock::getMillisecondCounterHiRes();

        for (auto& device : audioDevices)
        {
            if (! device->pendingRate)
                continue;

            if (now >= device->pendingDue)
            {
                device->rate = *device->pendingRate;
                device->pendingRate.reset();
                announce (device->id, { { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0 },
                                        { kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeGlobal, 0 } });
            }
            else
            {
                anyPending = true;
            }
        }

        if (anyPending)
        {
            ensureNotificationThread();
            wake.notify_all();
        }
    }

    // Finds the earliest due time among the pending rates and returns how far off it is in real
    // milliseconds. The result is negative when that time has passed, and empty when no rate is
    // pending.
    std::optional<double> WorldState::realMsUntilNextSettle() const
    {
        std::optional<double> earliest;
        for (auto& device : audioDevices)
            if (device->pendingRate)
                earliest = std::min (earliest.value_or (device->pendingDue), device->pendingDue);

        if (! earliest)
            return {};

        return PlatformClock::platformToRealMilliseconds (*earliest - PlatformClock::getMillisecondCounterHiRes());
    }

    // Idle needs both conditions, because an entry already popped from the queue may still be
    // calling its listeners.
    bool WorldState::listenerIdle() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return queue.empty() && ! delivering;
    }

    void WorldState::ensureNotificationThread()
    {
        // After a stop request no new thread starts. After an abandoned thread,
        // stopNotificationThread leaves the request set, so this keeps refusing.
        if (thread.joinable() || stopRequested)
            return;

        // Reset before the thread starts, so that stopNotificationThread waits for this thread's
        // own end.
        threadFinished = false;
        try
        {
            thread = std::thread ([this] { notificationLoop(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had (the user's process limit, no memory for its stack): what is queued
            // waits for the next announcement to try again.
            return;
        }

        // The hook is installed once, and only when a message manager exists to delete it at
        // shutdown.
        if (! shutdownHookInstalled && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            shutdownHookInstalled = true;
            new ShutdownHook();
        }
    }

    // The loop holds the mutex except while calling listeners. Each pass settles due rates first,
    // then delivers one queued entry, and otherwise waits.
    void WorldState::notificationLoop()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! stopRequested)
        {
            settleRates();

            if (! queue.empty())
            {
                auto item = std::move (queue.front());
                queue.pop_front();

                std::vector<std::pair<Listener, std::vector<AudioObjectPropertyAddress>>> calls;
                // An entry for an object no longer in the world is dropped without calls. The
                // matching listeners are copied, so nothing reads the listener table once the lock
                // is released.
                if (item.object == kAudioObjectSystemObject || findAudio (item.object) != nullptr)
                {
                    for (auto& listener : listeners[item.object])
                    {
                        std::vector<AudioObjectPropertyAddress> wanted;
                        for (auto& address : item.addresses)
                            if (addressesMatch (listener.address, address))
                                wanted.push_back (address);

                        if (! wanted.empty())
                            calls.emplace_back (listener, std::move (wanted));
                    }
                }

                // Listeners call back into the world, and may wait for the message thread: never hold
                // the mutex while calling them.
                delivering = true;
                lock.unlock();

                for (auto& [listener, addresses] : calls)
                {
                    // The world has been reset since this entry was queued, so the rest of its
                    // calls are skipped.
                    if (generation.load() != item.generation)
                        break;

                    listener.proc (item.object, static_cast<UInt32> (addresses.size()), addresses.data(), listener.clientData);
                    ++listenerCalls;
                }

                lock.lock();
                delivering = false;
                // Goes straight back to the queue without waiting, so queued entries are delivered
                // one after another.
                continue;
            }

            if (const auto untilSettle = realMsUntilNextSettle())
            {
                // A past-due rate (say -3 ms) still waits 0.2 ms, or 200 µs. A far one (say 35 ms)
                // waits at most 20 ms before the times are checked again.
                const auto realMs = std::clamp (*untilSettle, 0.2, 20.0);
                wake.wait_for (lock, std::chrono::microseconds (static_cast<std::int64_t> (realMs * 1000.0)));
            }
            else
            {
                // With no rate pending, only an announcement or a stop wakes the thread.
                wake.wait (lock);
            }
        }

        threadFinished = true;
    }

    // Empties the queue and takes the thread out under the lock, then waits up to 10 s for it to
    // finish. On the message thread it pumps messages while waiting, since a listener may be
    // waiting on that thread.
    void WorldState::stopNotificationThread (bool pumpMessages)
    {
        std::thread stopping;
        {
            const std::lock_guard<std::mutex> guard (mutex);
            queue.clear();
            if (! thread.joinable())
                return;

            stopRequested = true;
            stopping = std::move (thread);
            wake.notify_all();
        }

        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        const bool pump = pumpMessages && messageManager != nullptr && messageManager->isThisTheMessageThread();
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 10000.0;

        while (! threadFinished)
        {
            if (juce::Time::getMillisecondCounterHiRes() > giveUpAt)
            {
                // A listener is stuck (waiting for a message thread that can't answer): leave it be
                // rather than hang.
                jassertfalse;
                stopping.detach();
                break;
            }

            if (pump)
                messageManager->runDispatchLoopUntil (1);
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        // A thread that was detached is no longer joinable.
        const bool abandoned = ! stopping.joinable();
        if (! abandoned)
            stopping.join();

        const std::lock_guard<std::mutex> guard (mutex);
        // When the thread was joined the flag is cleared, so the next announcement can start a new
        // thread.
        stopRequested = abandoned;   // an abandoned thread must still see the request
        delivering = false;
        queue.clear();
    }
}
