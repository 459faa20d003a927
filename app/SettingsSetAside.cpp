#include "SettingsSetAside.h"

#include "LinkChain.h"
#include "NoReplaceRename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
    // Names taken under our feet before one is free.
    constexpr int maxAttempts = 100;

    // A set-aside number as its decimal digits without leading zeros ("0" for zero), however many.
    using Number = std::string;

    bool isBelow (const Number& a, const Number& b)
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }

    Number nextAfter (Number number)
    {
        for (auto i = number.size(); i-- > 0;)
        {
            if (number[i] != '9')
            {
                ++number[i];
                return number;
            }
            number[i] = '0';
        }
        return "1" + number;
    }

    // The number of `name` as a set-aside name beginning with `prefix` ("<prefix>" alone is 0).
    std::optional<Number> numberOf (const std::string& name, const std::string& prefix)
    {
        if (name.compare (0, prefix.size(), prefix) != 0)
            return {};

        const auto digits = name.substr (prefix.size());
        if (digits.find_first_not_of ("0123456789") != std::string::npos)
            return {};

        const auto first = digits.find_first_not_of ('0');
        return first == std::string::npos ? Number ("0") : digits.substr (first);
    }

    struct Entry
    {
        Number number;
        fs::path path;
        bool isFolder;
    };

    // The set-aside entries beside the file at `path`: as many as a walk of the folder finds, whatever
    // it meets.
    std::vector<Entry> setAsideEntries (const std::string& path)
    {
        const auto prefix = LinkChain::nameOf (path) + ".bad";
        std::vector<Entry> found;
        std::error_code error;

        for (fs::directory_iterator it (LinkChain::folderOf (path), error), end;
             ! error && it != end; it.increment (error))
        {
            if (auto number = numberOf (it->path().filename().string(), prefix))
            {
                std::error_code typeError;
                found.push_back ({ std::move (*number), it->path(),
                                   it->symlink_status (typeError).type() == fs::file_type::directory });
            }
        }
        return found;
    }

    void dropOldest (const std::string& path)
    {
        auto entries = setAsideEntries (path);
        entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.isFolder; }),
                       entries.end());
        std::sort (entries.begin(), entries.end(),
                   [] (const Entry& a, const Entry& b) { return isBelow (a.number, b.number); });

        // unlink never removes a folder, even one that took a name since the listing.
        for (size_t i = 0; i + SettingsSetAside::maxKept < entries.size(); ++i)
            ::unlink (entries[i].path.c_str());
    }
}

juce::Result SettingsSetAside::setAside (const std::string& path, std::string& keptAs)
{
    Number number ("0");
    for (const auto& entry : setAsideEntries (path))
        if (isBelow (number, entry.number))
            number = entry.number;

    for (int attempt = 1; attempt <= maxAttempts; ++attempt)
    {
        number = nextAfter (number);
        keptAs = path + ".bad" + number;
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
