#include "SettingsSetAside.h"

#include "LinkChain.h"
#include "NoReplaceRename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
    // Numbers this long can't overflow an int.
    constexpr int maxDigits = 9;
    // Names taken under our feet before one is free.
    constexpr int maxAttempts = 100;

    // The set-aside entries beside the file at `path`, with their numbers; folders only when asked for.
    std::vector<std::pair<int, fs::path>> setAsideEntries (const std::string& path, bool withFolders)
    {
        std::vector<std::pair<int, fs::path>> found;
        std::error_code error;

        for (const auto& entry : fs::directory_iterator (LinkChain::folderOf (path), error))
        {
            const int number = SettingsSetAside::numberOf (entry.path().filename().string(), path);
            if (number >= 0 && (withFolders || entry.symlink_status (error).type() != fs::file_type::directory))
                found.emplace_back (number, entry.path());
        }
        return found;
    }

    std::string setAsidePath (const std::string& path, int number)
    {
        return path + ".bad" + std::to_string (number);
    }
}

int SettingsSetAside::numberOf (const std::string& name, const std::string& path)
{
    const auto prefix = LinkChain::nameOf (path) + ".bad";
    if (name.compare (0, prefix.size(), prefix) != 0)
        return -1;

    const auto digits = name.substr (prefix.size());
    if (digits.size() > size_t (maxDigits) || digits.find_first_not_of ("0123456789") != std::string::npos)
        return -1;

    return digits.empty() ? 0 : std::stoi (digits);
}

juce::Result SettingsSetAside::setAside (const std::string& path, std::string& keptAs)
{
    int highest = 0;
    for (const auto& [number, entry] : setAsideEntries (path, true))
        highest = std::max (highest, number);

    for (int attempt = 1; attempt <= maxAttempts; ++attempt)
    {
        keptAs = setAsidePath (path, highest + attempt);
        const int error = NoReplaceRename::rename (path.c_str(), keptAs.c_str());

        if (error == 0)
        {
            dropOldest (path);
            return juce::Result::ok();
        }
        if (error != EEXIST)
            return juce::Result::fail (std::strerror (error));
    }
    return juce::Result::fail (std::strerror (EEXIST));
}

void SettingsSetAside::dropOldest (const std::string& path)
{
    auto entries = setAsideEntries (path, false);
    std::sort (entries.begin(), entries.end());

    // unlink never removes a folder, even one that took a name since the listing.
    for (size_t i = 0; i + maxKept < entries.size(); ++i)
        ::unlink (entries[i].second.c_str());
}
