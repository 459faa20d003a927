#include "UserFolders.h"

#include "LinkChain.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    bool isAbsolute (const char* path)
    {
        return path != nullptr && path[0] == '/';
    }

    std::string absoluteVariable (const char* name)
    {
        const char* value = std::getenv (name);
        return isAbsolute (value) ? value : std::string();
    }

    std::string passwordDatabaseHome()
    {
        passwd entry {};
        passwd* found = nullptr;
        std::vector<char> buffer (4096);

        while (::getpwuid_r (::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1000000)
            buffer.resize (buffer.size() * 4);

        return found != nullptr && isAbsolute (found->pw_dir) ? found->pw_dir : std::string();
    }

    bool isInside (const std::string& path, const std::string& folder)
    {
        const auto prefix = UserFolders::childOf (folder, {});
        return ! folder.empty() && path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0;
    }

    // A folder this process has just made in someone else's home goes to them: left to root, every later
    // save of theirs into it would fail. Opened without following links, and given away only while it
    // is still the folder made here, so a link swapped in meanwhile gives nothing away. Whether it was
    // given: where the process may not give it away, it stays as it was made.
    bool giveToHomeOwner (const std::string& path)
    {
        const auto home = UserFolders::home();
        struct stat owner
        {};
        if (! isInside (path, home) || ::stat (home.c_str(), &owner) != 0 || owner.st_uid == ::geteuid())
            return false;

        const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;

        struct stat made
        {};
        const bool given =
            ::fstat (fd, &made) == 0 && made.st_uid == ::geteuid() && ::fchown (fd, owner.st_uid, owner.st_gid) == 0;
        ::close (fd);
        return given;
    }

    // HOME becomes the home folder found when it holds no absolute path; the line that says so.
    std::string settleHomeVariable()
    {
        const char* given = std::getenv ("HOME");
        if (isAbsolute (given))
            return {};

        const auto what = given == nullptr ? std::string ("HOME is not set")
                                           : "HOME \"" + std::string (given) + "\" is not an absolute path";
        const auto found = passwordDatabaseHome();
        if (! found.empty() && given == nullptr)
            return {};

        ::setenv ("HOME", found.c_str(), 1);
        if (! found.empty())
            return what + "; the home folder is " + found + ", from the password database";

        return what + ", and the password database names no home folder"
               + (UserFolders::configHome().empty() ? ": the settings are not kept" : "");
    }

    // JUCE sizes its copy of HOME by reading it as UTF-8, then copies all its bytes: where the two differ
    // (a name in Windows-1252 holding "\xc0\x80", "À€", which it reads as the end of the text), its font
    // lookup, which expands "~", writes past the copy. The fonts are then looked for in the system's
    // folders only.
    void keepFontLookupOffHome()
    {
        const char* home = std::getenv ("HOME");
        const char* fonts = std::getenv ("JUCE_FONT_PATH");
        if (home == nullptr || (fonts != nullptr && *fonts != '\0')
            || juce::CharPointer_UTF8::getBytesRequiredFor (juce::CharPointer_UTF8 (home)) == std::strlen (home))
            return;

        ::setenv ("JUCE_FONT_PATH", "/usr/share/fonts;/usr/local/share/fonts", 1);
    }

    int makeOneFolder (const std::string& path, mode_t mode)
    {
        if (::mkdir (path.c_str(), mode) != 0)
            return errno == EEXIST ? 0 : errno;

        giveToHomeOwner (path);
        return 0;
    }
}

std::string UserFolders::home()
{
    const auto given = absoluteVariable ("HOME");
    return given.empty() ? passwordDatabaseHome() : given;
}

std::string UserFolders::configHome()
{
    const auto given = absoluteVariable ("XDG_CONFIG_HOME");
    if (! given.empty())
        return given;

    const auto homeFolder = home();
    return homeFolder.empty() ? std::string() : childOf (homeFolder, ".config");
}

std::string UserFolders::runtimeDir()
{
    return absoluteVariable ("XDG_RUNTIME_DIR");
}

std::string UserFolders::temporaryDir()
{
    const auto given = absoluteVariable ("TMPDIR");
    return given.empty() ? "/tmp" : given;
}

std::string UserFolders::configFolder (const std::string& name, const std::string& fileName)
{
    const auto config = configHome();
    if (config.empty())
        return {};

    const auto folder = childOf (config, name);
    const auto homeFolder = home();
    if (homeFolder.empty())
        return folder;

    const auto earlier = childOf (childOf (homeFolder, ".config"), name);
    struct stat info
    {};
    const bool nothingHere = ::lstat (childOf (folder, fileName).c_str(), &info) != 0 && errno == ENOENT;
    const bool somethingThere = ::lstat (childOf (earlier, fileName).c_str(), &info) == 0;

    return earlier != folder && nothingHere && somethingThere ? earlier : folder;
}

std::string UserFolders::childOf (const std::string& folder, const std::string& name)
{
    const auto end = folder.find_last_not_of ('/');
    return folder.substr (0, end == std::string::npos ? 0 : end + 1) + "/" + name;
}

int UserFolders::makeFolder (const std::string& path, mode_t mode)
{
    const int error = makeOneFolder (path, mode);
    const auto config = configHome();

    // The config home is made as the XDG rules ask, when the first file is to go there.
    if (error != ENOENT || config.empty() || path != childOf (config, LinkChain::nameOf (path)))
        return error;

    if (const int configError = makeOneFolder (config, 0700); configError != 0)
        return configError;

    return makeOneFolder (path, mode);
}

std::string UserFolders::settleHome()
{
    const auto line = settleHomeVariable();
    keepFontLookupOffHome();
    return line;
}
