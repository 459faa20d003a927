/*
 * Formats a start failure as one line prefixed by the application name and writes it to standard
 * error.
 */
#include "StartFailure.h"

#include <unistd.h>

std::string startFailureLine (const std::string& reason)
{
    return JUCE_APPLICATION_NAME_STRING + std::string (": ") + reason + "\n";
}

void reportStartFailure (const std::string& reason)
{
    const auto line = startFailureLine (reason);
    // One unbuffered write call for the whole line; the byte count it returns goes unchecked.
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line.data(), line.size());
}
