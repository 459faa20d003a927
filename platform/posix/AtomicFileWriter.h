// Replaces a file's contents so that a reader, or the next start after a crash, finds either the old
// contents or the new ones whole: they go to a temporary file beside the file, reach the disk, and the
// temporary file is renamed over it. A symbolic link (or a chain of them) at the path stays: the file
// it ends at gets the new contents, and is created when missing. The file keeps its owner, group and
// permission bits, as far as the process may set them.
//
// The temporary file is ".tolva-usb-save-<16 hex digits>": hidden, marked as this program's, never a
// name a user would pick, and as short whatever the file's own name. From its creation to its rename (or
// removal) the write holds an exclusive flock() on it, taken without waiting, so a clean-up can tell a
// leftover of a write cut short (no lock: the writer is gone) from the file of a write still going on in
// another process. Where the file system's locks fail or do nothing (some network file systems), the
// clean-up goes by age instead: a file untouched for far longer than any write takes is a leftover. A
// write whose temporary file vanished all the same makes another.
#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <string>

class AtomicFileWriter
{
public:
    // Writes `size` bytes as the contents of the file at the end of the link chain at `path`. An
    // existing file keeps its owner, group and permission bits where the process may set them; a new
    // one gets 0644 less the umask. Refuses an end that is not a regular file. Never waits for a lock.
    // On failure the old file is left as it was, no temporary file remains, and the result says why.
    static juce::Result write (const std::string& path, const void* data, size_t size);

    // The names earlier versions gave temporary files: "<stem>_temp<hex><ext>", as JUCE's TemporaryFile
    // names them. A user may well name a file so.
    enum class OldNames
    {
        keep,
        remove
    };

    // Removes, from the folder of `target`, the temporary files that writes cut short left there:
    // regular files so named that no write holds, never links or folders. Files with the old names of
    // `target`'s temporary files go only when asked for: only where no one but the program puts such names.
    static void removeLeftovers (const std::string& target, OldNames oldNames);

    // Where locks fail or do nothing, a temporary file untouched for this long is a leftover.
    static constexpr std::time_t leftoverAfterSeconds = 10 * 60;

    // The call that takes and drops the locks, flock() unless a test stands in for a file system whose
    // locks fail or do nothing; nullptr puts flock() back.
    using LockCall = int (*) (int fd, int operation);
    static void setLockCall (LockCall call);
};
