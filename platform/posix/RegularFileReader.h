// Reads a file whatever may stand at its path, without ever blocking or reading endlessly: only a
// regular file is opened (a FIFO, a socket or a device is refused before it is opened, so it cannot
// block the open or the reads, nor feed them forever), and no more than a given number of bytes is read.
// A failure tells whether it says anything of what stands at the path.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

class RegularFileReader
{
public:
    enum class Outcome
    {
        nothing,       // no entry at the path, or a link to an entry not there yet in a folder that is
        read,          // a regular file (through links, if any): `bytes` holds its start
        refused,       // an entry that is no file to read (a FIFO, a device, a folder, a link that leads
                       // nowhere, a file that may not be opened): `reason` says why
        unreachable,   // the path itself can't be used (too long, a folder on the way that may not be
                       // searched or loops): what stands there, if anything, is unknown
        failed         // a failure that says nothing of the entry (too many open files, no memory, an
                       // I/O error): what stands there is unknown
    };

    struct Result
    {
        Outcome outcome = Outcome::nothing;
        std::string bytes;
        juce::String reason;
    };

    // At most `maxBytes` bytes of the file at `path`, following links.
    static Result read (const std::string& path, size_t maxBytes);
};
