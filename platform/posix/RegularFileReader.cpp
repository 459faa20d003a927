#include "RegularFileReader.h"

#include "LinkChain.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Result = RegularFileReader::Result;
    using Outcome = RegularFileReader::Outcome;

    Result refused (const juce::String& reason)
    {
        return { Outcome::refused, {}, reason };
    }

    // Errors that tell what the entry (or the path to it) is, and that it stays so: it may not be
    // opened, a link on the way loops or names what can't be. Any other error (too many open files, no
    // memory, an I/O error, a stale handle of a network file system) says nothing of it.
    bool tellsOfTheEntry (int error)
    {
        return error == EACCES || error == EPERM || error == ELOOP || error == ENAMETOOLONG || error == ENOTDIR
               || error == ENOENT || error == ENXIO || error == ENODEV;
    }

    // A failure to examine or open the entry: it is refused, or `otherwise` when the error says nothing of it.
    Result failedWith (int error, Outcome otherwise = Outcome::failed)
    {
        return { tellsOfTheEntry (error) ? Outcome::refused : otherwise, {}, std::strerror (error) };
    }

    bool isFolder (const std::string& path)
    {
        struct stat info;
        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    // A link that names a missing entry: nothing to read yet, as long as the entry could be created
    // where it is named. A link into a missing folder can't be opened and never will be.
    Result danglingLink (const std::string& path)
    {
        std::string end;
        if (const auto resolved = LinkChain::resolve (path, end); resolved.failed())
            return refused (resolved.getErrorMessage());

        return isFolder (LinkChain::folderOf (end)) ? Result {} : failedWith (ENOENT);
    }

    Result readOpened (int fd, size_t maxBytes)
    {
        // Looked at again: the entry may have been replaced since the path was examined.
        struct stat info;
        if (::fstat (fd, &info) != 0)
            return failedWith (errno);
        if (! S_ISREG (info.st_mode))
            return refused ("not a regular file");

        Result result { Outcome::read, {}, {} };
        result.bytes.resize (maxBytes);
        size_t filled = 0;

        while (filled < maxBytes)
        {
            const auto count = ::read (fd, result.bytes.data() + filled, maxBytes - filled);
            if (count == 0)
                break;
            if (count < 0)
            {
                if (errno == EINTR)
                    continue;
                // Nothing a regular file's contents could make reading fail with.
                return { Outcome::failed, {}, std::strerror (errno) };
            }
            filled += size_t (count);
        }

        result.bytes.resize (filled);
        return result;
    }
}

RegularFileReader::Result RegularFileReader::read (const std::string& path, size_t maxBytes)
{
    // The path itself: nothing there, or no way to tell what is.
    struct stat entry;
    if (::lstat (path.c_str(), &entry) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        const int error = errno;
        return { tellsOfTheEntry (error) ? Outcome::unreachable : Outcome::failed, {}, std::strerror (error) };
    }

    // ENOENT here: a link that names a missing entry, or an entry gone since the first look.
    struct stat info;
    if (::stat (path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            return failedWith (errno);
        return S_ISLNK (entry.st_mode) ? danglingLink (path) : Result {};
    }

    if (! S_ISREG (info.st_mode))
        return refused ("not a regular file");

    // Non-blocking and without a controlling terminal, should a FIFO or a device take the file's place
    // between the look and the open.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Result {} : failedWith (errno);

    auto result = readOpened (fd, maxBytes);
    ::close (fd);
    return result;
}
