#include "StartingRoom.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    // Beside the message thread: the device notifications, the single-instance channel's listener and
    // JUCE's timers.
    constexpr int threadsToRun = 3;

    // The address space a start maps beyond those threads' stacks (the decoded artwork, the fonts, the
    // window's images at its largest, the X connection's buffers: about 7 MiB), with room to spare.
    constexpr size_t memoryToStart = 16 * 1024 * 1024;

    // Descriptors open at once beyond those of JUCE's message queue: the X connection, the quit-signal
    // pipe, the single-instance channel's socket and pipe, the font files and folders while they are
    // scanned, the settings file and its save (about 12); and room for launches that connect at once.
    constexpr int descriptorsToStart = 24;

    // Threads that wait until they are let go, so that all of them stand at once, as the program's do.
    class WaitingThreads
    {
    public:
        ~WaitingThreads()
        {
            {
                const std::lock_guard<std::mutex> guard (mutex);
                released = true;
            }
            letGo.notify_all();

            for (const auto thread : threads)
                ::pthread_join (thread, nullptr);
        }

        // 0, or the error of the start that failed.
        int start (int count)
        {
            threads.reserve ((size_t) count);
            for (int i = 0; i < count; ++i)
            {
                pthread_t thread {};
                if (const int error = ::pthread_create (&thread, nullptr, &WaitingThreads::wait, this))
                    return error;

                threads.push_back (thread);
            }

            return 0;
        }

    private:
        static void* wait (void* self)
        {
            auto& waiting = *static_cast<WaitingThreads*> (self);
            std::unique_lock<std::mutex> lock (waiting.mutex);
            waiting.letGo.wait (lock, [&waiting] { return waiting.released; });
            return nullptr;
        }

        std::mutex mutex;
        std::condition_variable letGo;
        bool released = false;
        std::vector<pthread_t> threads;
    };

    // Opened and closed again: whether that many fit under the limit.
    bool descriptorsFit (int count)
    {
        std::vector<int> opened;
        for (int i = 0; i < count; ++i)
        {
            const int fd = ::fcntl (STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                break;
            opened.push_back (fd);
        }

        for (const int fd : opened)
            ::close (fd);

        return (int) opened.size() == count;
    }

    // Mapped and given back at once: whether that much fits in what the limits leave.
    bool memoryFits (size_t size)
    {
        void* block = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (block == MAP_FAILED)
            return false;

        ::munmap (block, size);
        return true;
    }
}

std::optional<std::string> missingRoomToStart()
{
    if (! descriptorsFit (descriptorsToStart))
        return "too few file descriptors to start (" + std::string (std::strerror (EMFILE)) + ")";

    WaitingThreads threads;
    const int error = threads.start (threadsToRun);

    // A thread's stack is memory too: tell a lack of it from a limit on threads.
    if (! memoryFits (memoryToStart))
        return "not enough memory to start";

    if (error != 0)
        return "cannot start its threads (" + std::string (std::strerror (error)) + ")";

    return std::nullopt;
}
