/*
 * Starts and stops the child processes a test needs, and waits on them. AppProcess runs the
 * program by full path with a rewritten copy of this process's environment and its output appended
 * to a log. It reaps the program lazily through isRunning and caches the exit code, so a reaped id
 * is never signalled or waited on again. Helpers from spawnQuietly and the Xvfb of PrivateXServer
 * run silenced, and stopProcess ends them and their groups with a signal, then SIGKILL, then a
 * final reap. pollUntil carries every wait, and the settings functions read and write the
 * program's XML properties file under the given home.
 */
#include "LaunchSupport.h"

#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace launch
{
    bool pollUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        // The condition is tested before the clock, so one that already holds returns true even
        // with a timeout of 0; with 1000 ms a condition that never holds is tried about 50 times.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            juce::Thread::sleep (20);
        }

        return true;
    }

    //==============================================================================
    namespace
    {
        bool isReplacedVariable (const char* entry, const juce::StringArray& replacements)
        {
            // The three session variables are always dropped from the inherited set, whatever the
            // replacements say; callers add their own values back.
            for (const char* name : { "HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=" })
                if (std::strncmp (entry, name, std::strlen (name)) == 0)
                    return true;

            // Each replacement is cut to its name plus '=', so "DISPLAY=:3" and a bare "DISPLAY"
            // both drop an inherited "DISPLAY=..." but not "DISPLAY_X=...".
            for (const auto& replacement : replacements)
                if (juce::String (entry).startsWith (replacement.upToFirstOccurrenceOf ("=", false, false) + "="))
                    return true;

            return false;
        }

        std::vector<std::string> childEnvironment (const juce::File& home, const juce::File& runtimeDir,
                                                   const juce::StringArray& extra)
        {
            std::vector<std::string> variables;

            for (char** entry = environ; *entry != nullptr; ++entry)
                if (! isReplacedVariable (*entry, extra))
                    variables.emplace_back (*entry);

            variables.push_back ("HOME=" + home.getFullPathName().toStdString());
            // A default-constructed File means no runtime folder, and since the inherited
            // XDG_RUNTIME_DIR was dropped, the variable ends up unset.
            if (runtimeDir != juce::File())
                variables.push_back ("XDG_RUNTIME_DIR=" + runtimeDir.getFullPathName().toStdString());
            // Bare names were filtered out above and are not added back, so they end up unset:
            // with extra {"DISPLAY=:3", "LANG"}, the inherited DISPLAY and LANG go and DISPLAY=:3
            // is appended.
            for (const auto& entry : extra)
                if (entry.containsChar ('='))
                    variables.push_back (entry.toStdString());
            return variables;
        }

        // The pointers point into the strings' own buffers, so the strings must stay alive and
        // unchanged until the spawn has returned; the trailing null ends the list as argv and envp
        // require.
        std::vector<char*> pointersTo (std::vector<std::string>& strings)
        {
            std::vector<char*> pointers;
            for (auto& s : strings)
                pointers.push_back (s.data());
            pointers.push_back (nullptr);
            return pointers;
        }
    }

    AppProcess::AppProcess (const juce::File& program, const juce::StringArray& arguments, const juce::File& home,
                            const juce::File& runtimeDir, const juce::File& log, const juce::StringArray& environment,
                            StandardError standardError)
    {
        std::vector<std::string> argv { program.getFullPathName().toStdString() };
        for (const auto& argument : arguments)
            argv.push_back (argument.toStdString());

        auto env = childEnvironment (home, runtimeDir, environment);
        auto argvPointers = pointersTo (argv);
        auto envPointers = pointersTo (env);
        const auto logPath = log.getFullPathName().toStdString();

        // Both ends close on exec: the program holds only the write end, as its standard error.
        int errorPipe[2] = { -1, -1 };
        // If the pipe cannot be made, nothing is spawned and processId stays -1, so started() is
        // false.
        if (standardError == StandardError::toClosedPipe && ::pipe2 (errorPipe, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // File actions run in order in the child: the log is opened onto descriptor 1 first
        // (appended to, created with mode 0644 when missing), so a later dup2 can copy it onto
        // descriptor 2.
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (standardError == StandardError::toClosedPipe)
            posix_spawn_file_actions_adddup2 (&actions, errorPipe[1], STDERR_FILENO);
        else
            posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        // However this test process handles SIGPIPE, the program starts as from a shell: the signal ends
        // it unless it guards against that itself.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        pid_t child = -1;
        // posix_spawn runs the full path without a search; processId is set only on success, and
        // the attributes and actions are destroyed either way.
        if (posix_spawn (&child, argv.front().c_str(), &actions, &attributes, argvPointers.data(), envPointers.data()) == 0)
            processId = child;

        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);

        // The reader goes before the program can write anything.
        for (const int end : errorPipe)
            if (end >= 0)
                ::close (end);
    }

    AppProcess::~AppProcess()
    {
        // isRunning reaps a child that has already ended, so SIGKILL never goes to an id that may
        // have been reused.
        if (started() && isRunning())
        {
            ::kill (processId, SIGKILL);
            waitForExit (endTimeoutMs);
        }
    }

    bool AppProcess::reap()
    {
        // Once an exit is collected the id is no longer ours, so waitpid must not be called on it
        // again.
        if (exitCode.has_value())
            return true;

        int status = 0;
        pid_t result;
        // WNOHANG makes waitpid return 0 at once while the child runs; a call cut short by a
        // signal is retried.
        do
            result = ::waitpid (processId, &status, WNOHANG);
        while (result < 0 && errno == EINTR);

        if (result != processId)
            return false;

        // A death by signal is reported as shells report it: SIGKILL (9) gives 137, SIGINT (2)
        // gives 130.
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        return true;
    }

    bool AppProcess::isRunning()
    {
        return started() && ! reap();
    }

    std::optional<int> AppProcess::waitForExit (int timeoutMs)
    {
        if (started())
            pollUntil ([this] { return ! isRunning(); }, timeoutMs);

        return exitCode;
    }

    void AppProcess::interrupt()
    {
        sendSignal (SIGINT);
    }

    void AppProcess::sendSignal (int signal)
    {
        // Checking isRunning first reaps an ended child, so the signal never reaches a reaped id.
        if (isRunning())
            ::kill (processId, signal);
    }

    //==============================================================================
    pid_t spawnQuietly (const std::vector<std::string>& argv, const juce::StringArray& environment)
    {
        // isReplacedVariable drops HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME here too; they come
        // back only if `environment` names them.
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (! isReplacedVariable (*entry, environment))
                env.emplace_back (*entry);
        for (const auto& entry : environment)
            if (entry.containsChar ('='))
                env.push_back (entry.toStdString());

        auto args = argv;
        auto argvPointers = pointersTo (args);
        auto envPointers = pointersTo (env);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        // Its own group, so that stopping it reaches whatever it starts.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        // Group 0 with POSIX_SPAWN_SETPGROUP makes the group id equal the child's id, which lets
        // stopProcess reach the group as -pid.
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);

        pid_t child = -1;
        // posix_spawnp looks a bare command name up on the search path; the id is reset because it
        // is not meaningful after a failure.
        if (posix_spawnp (&child, args.front().c_str(), &actions, &attributes, argvPointers.data(), envPointers.data()) != 0)
            child = -1;

        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
        return child;
    }

    namespace
    {
        // Whether a child has ended (or is no child of ours), leaving it unreaped: until it is reaped,
        // neither its number nor that of a group it leads can be taken by another process.
        bool hasEnded (pid_t pid)
        {
            // info is zeroed because, with WNOHANG, si_pid stays 0 while the child still runs; a
            // failing call, as for a process that is not our child, counts as ended.
            siginfo_t info {};
            int result;
            do
                result = ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT);
            while (result < 0 && errno == EINTR);

            return result != 0 || info.si_pid == pid;
        }

        // The signal to the process and to the group it leads, if it leads one.
        void signalWithGroup (pid_t pid, int signal)
        {
            ::kill (pid, signal);
            ::kill (-pid, signal);
        }
    }

    void stopProcess (pid_t& processId, int signal)
    {
        // Ids of 0 or less mean nothing runs; kill with 0 or -1 would reach whole groups.
        if (processId <= 0)
            return;

        // A window manager may never end on SIGTERM (fluxbox deadlocks when it lands inside Xlib), and
        // what a helper started (a session bus and the services it ran) may outlive it: the group is
        // killed once the process has ended or the time to end is up.
        signalWithGroup (processId, signal);
        // The lambdas copy the id; each wait's result is ignored because the steps run the same
        // either way.
        pollUntil ([processId] { return hasEnded (processId); }, endTimeoutMs);
        signalWithGroup (processId, SIGKILL);
        pollUntil ([processId] { return hasEnded (processId); }, endTimeoutMs);

        int status = 0;
        // Reaping comes only after both signals, so neither can reach a reused id; the -1 makes
        // later calls, such as the destructor's, return at once.
        while (::waitpid (processId, &status, WNOHANG) < 0 && errno == EINTR) {}
        processId = -1;
    }

    //==============================================================================
    PrivateXServer::PrivateXServer (int width, int height, const std::vector<std::string>& arguments)
    {
        // Xvfb picks a free display number and writes it to the descriptor named by -displayfd. Without
        // -noreset it resets whenever its last client leaves, and a client whose connection it accepted
        // just then is dropped: its next write raises SIGPIPE, or its XOpenDisplay fails.
        int fds[2];
        // The pipe has no close-on-exec so the write end survives into Xvfb under the number
        // passed as text to -displayfd; a failed pipe leaves processId -1.
        if (::pipe (fds) != 0)
            return;

        const auto fdText = std::to_string (fds[1]);
        // A 1024 by 768 screen gives "1024x768x24", 24 being the depth in bits.
        const auto screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
        std::vector<std::string> argv { "Xvfb", "-displayfd", fdText, "-screen", "0",
                                        screen, "-nolisten",  "tcp",  "-noreset" };
        argv.insert (argv.end(), arguments.begin(), arguments.end());
        auto argvPointers = pointersTo (argv);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        pid_t child = -1;
        const bool spawned = posix_spawnp (&child, "Xvfb", &actions, nullptr, argvPointers.data(), environ) == 0;
        // The parent's write end closes right after spawning, so if Xvfb exits without writing,
        // the read returns 0 and the loop ends.
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        std::string text;
        if (spawned)
        {
            processId = child;
            pollfd reader { fds[0], POLLIN, 0 };
            char c = 0;
            // One byte at a time until a newline, each wait up to 10 s; a poll timeout, error or
            // end of file stops the loop with what has arrived.
            while (text.find ('\n') == std::string::npos && ::poll (&reader, 1, 10000) > 0 && ::read (fds[0], &c, 1) == 1)
                text += c;
        }
        ::close (fds[0]);

        // atoi reads the leading digits, so "3\n" gives display 3 and name() ":3". A server that
        // wrote nothing is killed, leaving processId -1 and number -1.
        if (spawned && ! text.empty())
            number = std::atoi (text.c_str());
        else if (spawned)
            stop (SIGKILL);
    }

    PrivateXServer::~PrivateXServer()
    {
        stop (SIGKILL);
    }

    void PrivateXServer::stop (int signal)
    {
        stopProcess (processId, signal);
    }

    //==============================================================================
    bool createSessionFolders (const juce::File& home, const juce::File& runtimeDir)
    {
        // The runtime folder is made owner-only, as XDG_RUNTIME_DIR must be; the steps
        // short-circuit on the first failure.
        return home.createDirectory() && runtimeDir.createDirectory()
               && ::chmod (runtimeDir.getFullPathName().toRawUTF8(), 0700) == 0;
    }

    WindowId waitForWindowAt (const Display& display, AppProcess& app, const juce::String& title,
                              juce::Rectangle<int> expected, int timeoutMs)
    {
        WindowId found = 0;

        pollUntil (
            [&]
            {
            // The last window at the expected bounds wins; if the program exits first, the wait
            // ends early with 0.
            for (const auto window : display.findWindows (title, app.pid()))
                if (display.boundsOf (window) == expected)
                    found = window;

            return found != 0 || ! app.isRunning();
            },
            timeoutMs);

        return found;
    }

    bool pollWithNudges (Display& display, WindowId window, const std::function<bool()>& condition, int timeoutMs)
    {
        return pollUntil (
            [&]
            {
            // Each round waits up to 200 ms before nudging, and the outer timeout is checked only
            // between rounds, so the call can overrun timeoutMs by about one round.
            if (pollUntil (condition, 200))
                return true;

            display.nudge (window);
            return false;
            },
            timeoutMs);
    }

    //==============================================================================
    juce::File settingsFile (const juce::File& home)
    {
        // Relative to the given home, because the program's environment has no XDG_CONFIG_HOME.
        return home.getChildFile (".config/Tolva USB/Tolva USB.settings");
    }

    std::optional<juce::String> storedWindowPosition (const juce::File& home)
    {
        return storedValue (home, "WindowPosition");
    }

    std::optional<juce::String> storedValue (const juce::File& home, const juce::String& key)
    {
        // Null covers a missing or unreadable file and a root other than PROPERTIES; below, the
        // first VALUE with the key wins.
        const auto xml = juce::parseXMLIfTagMatches (settingsFile (home), "PROPERTIES");
        if (xml == nullptr)
            return std::nullopt;

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

        return std::nullopt;
    }

    bool writeWindowPosition (const juce::File& home, const juce::String& state)
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", "WindowPosition");
        value->setAttribute ("val", state);

        const auto file = settingsFile (home);
        // The file is replaced whole, dropping any other keys; its parent folder is created first.
        return file.getParentDirectory().createDirectory() && properties.writeTo (file);
    }
}
