#include "AtomicFileWriter.h"

#include "LinkChain.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr mode_t newFileMode = 0644;
    constexpr const char* marker = ".tolva-usb-save-";
    constexpr size_t randomDigits = 16;
    // JUCE writes up to 8 hex digits, and a digit more when that name was taken.
    constexpr size_t maxOldHexDigits = 10;
    // Temporary files taken away under a write before it gives up.
    constexpr int maxVanished = 5;

    std::atomic<AtomicFileWriter::LockCall> lockCall { ::flock };

    juce::Result failure (int error)
    {
        return juce::Result::fail (std::strerror (error));
    }

    enum class Lock
    {
        taken,
        held,         // by another open file
        unavailable   // the file system keeps no locks
    };

    // Never waits: a lock held elsewhere, even by a process that is stopped, is only reported.
    Lock tryLock (int fd, int operation)
    {
        while (lockCall.load() (fd, operation | LOCK_NB) != 0)
        {
            if (errno == EINTR)
                continue;
            return errno == EWOULDBLOCK ? Lock::held : Lock::unavailable;
        }
        return Lock::taken;
    }

    // "Tolva USB" and ".settings" of "Tolva USB.settings"; as JUCE splits names.
    std::pair<std::string, std::string> stemAndExtension (const std::string& name)
    {
        const auto dot = name.rfind ('.');
        if (dot == std::string::npos)
            return { name, {} };
        return { name.substr (0, dot), name.substr (dot) };
    }

    bool isLowerHex (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }

    std::string temporaryName (juce::Random& random)
    {
        char digits[randomDigits + 1];
        std::snprintf (digits, sizeof (digits), "%016llx", static_cast<unsigned long long> (random.nextInt64()));
        return marker + std::string (digits);
    }

    // A new, empty temporary file in `folder`, opened for writing and locked where locks work; -1 on
    // failure. A clean-up in another process may have taken it for a leftover in the moment between its
    // creation and the lock: it holds it then, and removes it. Another one is made instead.
    int createTemporary (const std::string& folder, std::string& temporary)
    {
        juce::Random random;

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            temporary = folder + "/" + temporaryName (random);
            const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
            if (fd < 0)
            {
                if (errno != EEXIST)
                    return -1;
                continue;
            }

            if (tryLock (fd, LOCK_EX) != Lock::held)
                return fd;
            ::unlink (temporary.c_str());
            ::close (fd);
        }
        errno = EEXIST;
        return -1;
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            const auto count = ::write (fd, bytes, size);
            if (count < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += count;
            size -= size_t (count);
        }
        return true;
    }

    // The owner and group of the file replaced, as far as the process may give them (root all, a user
    // a group of theirs), then its permission bits, which a change of owner may have cleared.
    bool keepOwnerAndMode (int fd, const struct stat& replaced)
    {
        if (::fchown (fd, replaced.st_uid, replaced.st_gid) != 0)
            (void) ::fchown (fd, (uid_t) -1, replaced.st_gid);
        return ::fchmod (fd, replaced.st_mode & 07777) == 0;
    }

    // Contents, the owner and mode of the file replaced (a new one keeps what the umask left), the disk,
    // then the close, which may be the first to report a full disk or quota.
    int fillAndClose (int fd, const void* data, size_t size, const std::optional<struct stat>& replaced)
    {
        int error = 0;
        if (! writeAll (fd, data, size) || (replaced && ! keepOwnerAndMode (fd, *replaced)) || ::fsync (fd) != 0)
            error = errno;
        if (::close (fd) != 0 && error == 0)
            error = errno;
        return error;
    }

    // Fills the temporary file open at `fd` and renames it over `target`, or removes it; 0 or the error.
    // A second descriptor keeps the lock until the temporary name is gone, while the first one is
    // closed before the rename to hear of a full disk.
    int fillAndRename (int fd, const std::string& temporary, const std::string& target, const void* data, size_t size,
                       const std::optional<struct stat>& replaced)
    {
        const int holder = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
        int error = holder < 0 ? errno : fillAndClose (fd, data, size, replaced);
        if (holder < 0)
            ::close (fd);

        if (error == 0 && ::rename (temporary.c_str(), target.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink (temporary.c_str());

        if (holder >= 0)
            ::close (holder);
        return error;
    }

    // One of ours: ".tolva-usb-save-<16 hex digits>", or as the previous version named them, with the
    // name of their file in front: ".<name>.tolva-usb-save-<16 hex digits>".
    bool isTemporaryFileName (const std::string& name)
    {
        const auto length = std::strlen (marker) + randomDigits;
        return name.size() >= length && name[0] == '.'
               && name.compare (name.size() - length, std::strlen (marker), marker) == 0
               && std::all_of (name.end() - std::ptrdiff_t (randomDigits), name.end(), isLowerHex);
    }

    // One of the names earlier versions gave them, as JUCE's TemporaryFile does.
    bool isOldTemporaryFileName (const std::string& name, const std::string& targetName)
    {
        const auto [stem, extension] = stemAndExtension (targetName);
        const auto prefix = stem + "_temp";

        if (name.size() <= prefix.size() + extension.size() || name.compare (0, prefix.size(), prefix) != 0
            || name.compare (name.size() - extension.size(), extension.size(), extension) != 0)
            return false;

        const auto hex = name.substr (prefix.size(), name.size() - prefix.size() - extension.size());
        return hex.size() <= maxOldHexDigits && std::all_of (hex.begin(), hex.end(), isLowerHex);
    }

    bool isSameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // Whether a lock on the file at `path` is seen by another open file: with the shared lock of the
    // clean-up held, an exclusive one must be refused. Some file systems take every lock and keep none.
    bool locksWork (const std::string& path)
    {
        const int probe = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0)
            return false;
        const bool refused = tryLock (probe, LOCK_EX) == Lock::held;
        ::close (probe);
        return refused;
    }

    // Whether no write is still making the file open at `fd`. The shared lock taken here is kept until
    // the name is gone, so a writer that had not locked the file yet gives it up. Where locks fail or
    // do nothing, a file long untouched is left over (one changed in the future is not).
    bool isLeftOver (int fd, const std::string& path, const struct stat& opened)
    {
        switch (tryLock (fd, LOCK_SH))
        {
            case Lock::held:
                return false;
            case Lock::taken:
                if (locksWork (path))
                    return true;
                break;
            case Lock::unavailable:
                break;
        }
        const auto now = std::time (nullptr);
        return opened.st_mtime <= now && now - opened.st_mtime > AtomicFileWriter::leftoverAfterSeconds;
    }

    // Removes the regular file at `path` if it is left over: still the file at the path, not one
    // renamed away, and no write still making it.
    void removeIfLeftOver (const std::string& path)
    {
        struct stat named;
        if (::lstat (path.c_str(), &named) != 0 || ! S_ISREG (named.st_mode))
            return;

        const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return;

        struct stat opened;
        if (::fstat (fd, &opened) == 0 && isLeftOver (fd, path, opened) && ::lstat (path.c_str(), &named) == 0
            && isSameFile (opened, named))
            ::unlink (path.c_str());
        ::close (fd);
    }
}

juce::Result AtomicFileWriter::write (const std::string& path, const void* data, size_t size)
{
    std::string target;
    if (auto resolved = LinkChain::resolve (path, target); resolved.failed())
        return resolved;

    std::optional<struct stat> replaced;
    struct stat info;
    if (::lstat (target.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return failure (EISDIR);
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail ("not a regular file");
        replaced = info;
    }
    else if (errno != ENOENT)
    {
        return failure (errno);
    }

    // A temporary file that vanished before its rename (a clean-up where locks are not shared) is
    // made again.
    for (int attempt = 1;; ++attempt)
    {
        std::string temporary;
        const int fd = createTemporary (LinkChain::folderOf (target), temporary);
        if (fd < 0)
            return failure (errno);

        const int error = fillAndRename (fd, temporary, target, data, size, replaced);
        if (error == 0)
            return juce::Result::ok();
        if (error != ENOENT || attempt == maxVanished)
            return failure (error);
    }
}

void AtomicFileWriter::removeLeftovers (const std::string& target, OldNames oldNames)
{
    const auto folder = LinkChain::folderOf (target);
    const auto targetName = LinkChain::nameOf (target);

    auto* dir = ::opendir (folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr)
        return;

    while (auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (isTemporaryFileName (name) || (oldNames == OldNames::remove && isOldTemporaryFileName (name, targetName)))
            removeIfLeftOver (folder + "/" + name);
    }
    ::closedir (dir);
}

void AtomicFileWriter::setLockCall (LockCall call)
{
    lockCall = call != nullptr ? call : ::flock;
}
