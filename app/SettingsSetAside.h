// Where the settings store keeps a file it could not read, so that nothing the user had is lost: beside
// it as "<name>.bad<N>", N one above the highest there (an old "<name>.bad" counts as 0), so no
// earlier one is ever replaced. Numbers of any length count, leading zeros or not. Only the newest few
// are kept; a folder is never removed.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

class SettingsSetAside
{
public:
    // Set-aside files kept; older ones go when a new one comes.
    static constexpr int maxKept = 5;

    // Moves the entry at `path` itself (a link, never its target) to the next free set-aside name and
    // drops the oldest beyond maxKept. `keptAs` tells where it went; the result says why it could not.
    // Paths are bytes, as the file system takes them.
    static juce::Result setAside (const std::string& path, std::string& keptAs);
};
