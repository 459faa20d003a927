#include "SettingsStore.h"

#include "AtomicFileWriter.h"
#include "LinkChain.h"
#include "RegularFileReader.h"
#include "SettingsFileCheck.h"
#include "SettingsFileFormat.h"
#include "SettingsSetAside.h"
#include "UserFolders.h"

#include <cstdio>
#include <cstring>

namespace
{
    // Why a save refuses to write over what could not be read.
    const char* const keptAsItIs = "the file there could not be read, and is kept as it is";
    const char* const notWrittenOver = "; the defaults apply, and it is not written over";

    // Leftovers of saves cut short, beside the file and beside its link's target. The names earlier
    // versions gave them are names a user may give files of their own: those go only from the
    // program's own folder, never from the folder a link leads into.
    void removeLeftovers (const std::string& path)
    {
        AtomicFileWriter::removeLeftovers (path, AtomicFileWriter::OldNames::remove);

        std::string target;
        if (LinkChain::resolve (path, target).wasOk() && target != path)
            AtomicFileWriter::removeLeftovers (target, AtomicFileWriter::OldNames::keep);
    }
}

SettingsStore::~SettingsStore()
{
    closeFiles();
}

void SettingsStore::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    closeFiles();
    options = newOptions;

    const auto suffix = options.filenameSuffix.startsWithChar ('.') ? options.filenameSuffix : "." + options.filenameSuffix;
    const auto name = (options.applicationName + suffix).toStdString();
    const auto folder = UserFolders::configFolder (options.folderName.toStdString(), name);
    path = folder.empty() ? std::string() : UserFolders::childOf (folder, name);
}

juce::PropertiesFile* SettingsStore::getUserSettings()
{
    if (properties == nullptr)
        open();

    return properties.get();
}

bool SettingsStore::saveIfNeeded()
{
    return properties == nullptr || ! properties->needsToBeSaved() || save();
}

bool SettingsStore::save()
{
    stopTimer();

    // Without a folder for it the file was never read: the start has said why.
    if (properties == nullptr || options.doNotSave || path.empty())
        return false;

    const auto written = whyNotWritten.isNotEmpty() ? juce::Result::fail (whyNotWritten) : writeFile();
    if (written.failed())
    {
        report ("the settings could not be saved to " + path + ": " + written.getErrorMessage().toStdString());
        return false;
    }

    properties->setNeedsToBeSaved (false);
    return true;
}

void SettingsStore::closeFiles()
{
    saveIfNeeded();
    stopTimer();

    if (properties != nullptr)
        properties->removeChangeListener (this);
    properties.reset();
    whyNotWritten.clear();
}

void SettingsStore::open()
{
    // In memory only: no file to read, and never one to write.
    auto inMemory = options;
    inMemory.doNotSave = true;
    inMemory.millisecondsBeforeSaving = -1;
    properties = std::make_unique<juce::PropertiesFile> (juce::File(), inMemory);
    properties->addChangeListener (this);

    if (path.empty())
        return;

    removeLeftovers (path);
    load();
}

void SettingsStore::load()
{
    using Outcome = RegularFileReader::Outcome;
    const auto limit = size_t (SettingsFileCheck::maxFileBytes);
    const auto got = RegularFileReader::read (path, limit + 1);

    switch (got.outcome)
    {
        case Outcome::nothing:
            return;
        case Outcome::refused:
            return setAside (got.reason);
        case Outcome::unreachable:
            return leaveAlone (got.reason, "the settings path " + path + " cannot be used (" + got.reason.toStdString()
                                               + "); the defaults apply, and nothing is saved there");
        case Outcome::failed:
            return leaveAlone (keptAsItIs, notRead (got.reason) + notWrittenOver);
        case Outcome::read:
            break;
    }

    // An empty file holds nothing to keep either.
    if (got.bytes.empty())
        return;

    if (got.bytes.size() > limit)
        return setAside ("larger than " + juce::String (limit) + " bytes");

    if (! SettingsFileCheck::isSafeToRead (got.bytes.data(), got.bytes.size())
        || ! SettingsFileFormat::read (got.bytes, *properties))
        setAside ("not a settings file of this program");
}

std::string SettingsStore::notRead (const juce::String& reason) const
{
    return "the settings file " + path + " could not be read (" + reason.toStdString() + ")";
}

void SettingsStore::setAside (const juce::String& reason)
{
    std::string keptAs;
    const auto moved = SettingsSetAside::setAside (path, keptAs);

    if (moved.wasOk())
        report (notRead (reason) + "; it is kept as " + keptAs + ", and the defaults apply");
    else
        leaveAlone (keptAsItIs,
                    notRead (reason) + " nor moved aside (" + moved.getErrorMessage().toStdString() + ")" + notWrittenOver);
}

void SettingsStore::leaveAlone (const juce::String& whyNot, const std::string& message)
{
    whyNotWritten = whyNot;
    report (message);
}

juce::Result SettingsStore::writeFile()
{
    // Never a file the next start would refuse.
    const auto bytes = SettingsFileFormat::write (*properties);
    if (! SettingsFileCheck::isSafeToRead (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return juce::Result::fail (whyUnreadable (bytes.getSize()));

    // Something in the way that is no folder: the write below names the real trouble.
    if (const int error = UserFolders::makeFolder (LinkChain::folderOf (path), 0777); error != 0)
        return juce::Result::fail (std::strerror (error));

    return AtomicFileWriter::write (path, bytes.getData(), bytes.getSize());
}

juce::String SettingsStore::whyUnreadable (size_t bytes) const
{
    const auto mostValues = SettingsFileCheck::maxElements - 1;   // the root is an element too
    if (properties->getAllProperties().size() > mostValues)
        return "the values are more than the " + juce::String (mostValues) + " a file the program reads holds";

    if (bytes > size_t (SettingsFileCheck::maxFileBytes))
        return "the values would make a file larger than the " + juce::String (SettingsFileCheck::maxFileBytes)
               + " bytes the program reads";

    return "the values would make a file the program could not read";
}

void SettingsStore::report (const std::string& message) const
{
    const auto line = options.applicationName.toStdString() + ": " + message + "\n";
    std::fputs (line.c_str(), stderr);
    std::fflush (stderr);
}

void SettingsStore::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (options.millisecondsBeforeSaving > 0)
        startTimer (options.millisecondsBeforeSaving);
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsStore::timerCallback()
{
    saveIfNeeded();
}
