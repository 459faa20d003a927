// Kept apart from the JUCE side of the shell: JUCE's X headers come in its own way, with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XDisplayConnection.h"
#include "StartFailure.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    void closeDescriptor (int& fd)
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    // Xlib writes the reason a server gives for refusing a client straight to standard error, and JUCE
    // writes its own complaints there. Caught, they tell a refusal from a missing server, and the user
    // reads one line of the program's own.
    class StandardErrorCatcher
    {
    public:
        StandardErrorCatcher()
        {
            saved = ::fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
            // Non-blocking: a reason longer than the pipe holds is cut, never waited on.
            if (saved < 0 || ::pipe2 (pipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::dup2 (pipe[1], STDERR_FILENO) < 0)
                end();
        }

        ~StandardErrorCatcher() { end(); }

        // Where standard error went before: the user's.
        int original() const noexcept { return saved >= 0 ? saved : STDERR_FILENO; }

        // Puts standard error back; whether anything was written to it meanwhile.
        bool end()
        {
            if (saved >= 0)
                ::dup2 (saved, STDERR_FILENO);

            closeDescriptor (saved);
            closeDescriptor (pipe[1]);

            char byte = 0;
            const bool written = pipe[0] >= 0 && ::read (pipe[0], &byte, 1) == 1;
            closeDescriptor (pipe[0]);
            return written;
        }

    private:
        int saved = -1;
        int pipe[2] = { -1, -1 };
    };

    // What the alarm writes, prepared beforehand: its handler may only write and end.
    std::string lineOnTimeout;
    int timeoutLineFd = STDERR_FILENO;

    void onTimeout (int)
    {
        [[maybe_unused]] const auto written = ::write (timeoutLineFd, lineOnTimeout.data(), lineOnTimeout.size());
        ::_exit (startFailureStatus);
    }

    // Bounds the wait for the server, wherever it stands: a name server that does not answer, a host
    // that drops the packets, a server that takes the connection and says nothing (one that is stopped).
    // Nothing is set up yet that would have to be undone, so the alarm ends the process on the spot.
    class AnswerDeadline
    {
    public:
        AnswerDeadline (int fd, std::string line)
        {
            lineOnTimeout = std::move (line);
            timeoutLineFd = fd;

            struct sigaction action
            {};
            action.sa_handler = onTimeout;
            sigemptyset (&action.sa_mask);
            ::sigaction (SIGALRM, &action, &previousAction);

            sigset_t alarmOnly;
            sigemptyset (&alarmOnly);
            sigaddset (&alarmOnly, SIGALRM);
            ::pthread_sigmask (SIG_UNBLOCK, &alarmOnly, &previousMask);

            ::alarm (answerTimeoutSeconds);
        }

        ~AnswerDeadline()
        {
            ::alarm (0);
            ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
            ::sigaction (SIGALRM, &previousAction, nullptr);
        }

    private:
        struct sigaction previousAction
        {};
        sigset_t previousMask {};

        JUCE_DECLARE_NON_COPYABLE (AnswerDeadline)
    };

    bool noDescriptorLeft()
    {
        const int fd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == EMFILE || errno == ENFILE;

        ::close (fd);
        return false;
    }
}

std::optional<std::string> openDisplayConnection()
{
    // An unset or empty DISPLAY names no display, as every X program takes it. (JUCE would guess ":0.0",
    // a screen the user may not sit at.)
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr)
        return "cannot open an X display (DISPLAY is not set)";
    if (*name == '\0')
        return "cannot open an X display (DISPLAY is empty)";

    const auto quotedName = "\"" + std::string (name) + "\"";
    const auto opening = "cannot open the X display " + quotedName;

    StandardErrorCatcher catcher;
    juce::XWindowSystem* windowSystem = nullptr;
    {
        const AnswerDeadline deadline (
            catcher.original(),
            startFailureLine (opening + " (no answer within " + std::to_string (answerTimeoutSeconds) + " seconds)"));
        windowSystem = juce::XWindowSystem::getInstance();
    }

    if (windowSystem->isX11Available())
        return std::nullopt;

    // JUCE keeps a connection on which it found no visual it can draw with, and goes on without windows.
    // That connection cannot be closed any more (its close hooks lie in X libraries JUCE has unloaded),
    // and nothing else is set up yet: the process ends here, as on a timeout.
    if (windowSystem->getDisplay() != nullptr)
    {
        catcher.end();
        reportStartFailure ("cannot use the X display " + quotedName + " (its screen has no 16, 24 or 32-bit colour)");
        ::_exit (startFailureStatus);
    }

    // Asked while the catcher still holds what it held during the attempts.
    const bool descriptorsRanOut = noDescriptorLeft();

    if (catcher.end())
        return opening + " (the server refused the connection)";
    if (descriptorsRanOut)
        return opening + " (too many open files)";

    return opening + " (set DISPLAY to a running X server)";
}
