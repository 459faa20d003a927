// The panel's settings: the values in memory and the file that keeps them between runs. It offers what
// JUCE's ApplicationProperties offered the program (the options, the property set opened on first use,
// saving when needed, closing), but reads and writes the file itself, so that
//   - whatever stands at the path (a FIFO, a device, a link loop) never blocks the start, and a file it
//     can't read is never written over: it is moved aside as "<name>.bad<N>" and the defaults apply;
//   - a save that fails, the delayed ones included, says so in one line on standard error and keeps
//     the old file whole;
//   - a settings file linked from elsewhere stays linked: its target gets the new contents;
//   - temporary files of a save cut short are removed at the next start: only the program's own, and
//     only those no save is still writing;
//   - every value reads back as it was saved: the store never writes a file it would not read.
// The property set is JUCE's PropertiesFile attached to no file, so JUCE itself never writes.
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <string>

class SettingsStore : private juce::ChangeListener,
                      private juce::Timer
{
public:
    SettingsStore() = default;
    // Saves what changed.
    ~SettingsStore() override;

    // Where the file is (the folder `folderName` in the user's config folder, see UserFolders, and
    // the name `applicationName` with `filenameSuffix`), the key case, the save delay, whether to save at
    // all. An open store is saved and closed first.
    void setStorageParameters (const juce::PropertiesFile::Options& newOptions);

    // The values, opened on first use: read from the file, or empty when it holds none.
    juce::PropertiesFile* getUserSettings();

    // Saves when a value changed since the last save; false when that save failed.
    bool saveIfNeeded();
    // Writes every value to the file now; false, with one line on standard error, when it could not.
    bool save();
    // Saves what changed and lets the values go; the next getUserSettings() reads the file again.
    void closeFiles();

    // The file's path, bytes as the file system takes them; empty when the user has no config folder,
    // and the values are then kept in memory only.
    const std::string& getPath() const noexcept { return path; }

private:
    void open();
    void load();
    std::string notRead (const juce::String& reason) const;
    void setAside (const juce::String& reason);
    // Reports `message`; saves refuse with `whyNot` from now on.
    void leaveAlone (const juce::String& whyNot, const std::string& message);
    juce::Result writeFile();
    // Why a file of `bytes` bytes for the values would not be read: the limit they pass.
    juce::String whyUnreadable (size_t bytes) const;
    void report (const std::string& message) const;

    // A change starts (or restarts) the delay after which it is saved.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::PropertiesFile::Options options;
    std::string path;
    std::unique_ptr<juce::PropertiesFile> properties;
    // Not empty when saves must not write at the path (what stands there could neither be read nor
    // moved aside, or the path can't be used): why.
    juce::String whyNotWritten;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
};
