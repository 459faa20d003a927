// The settings file as it lands on disk: where it is, what a removal and the panel's end write into
// it, how the panel starts from a missing, corrupt or truncated file or from something that is no file,
// how a save that fails is told, and how a linked file stays linked.
#include "DeviceRoadFixture.h"
#include "SettingsTestSupport.h"

#include "AtomicFileWriter.h"
#include "SettingsFileCheck.h"
#include "SettingsFileFormat.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>

using namespace road_tests;

namespace
{
    const char* const goodFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                 "<PROPERTIES>\n"
                                 "  <VALUE name=\"MON\" val=\"true\"/>\n"
                                 "  <VALUE name=\"MON_INPUT\" val=\"2\"/>\n"
                                 "</PROPERTIES>\n";
}

using Settings = DeviceRoadTest;

// Where a Linux user expects it: "Tolva USB" in $XDG_CONFIG_HOME when that holds an absolute path, else
// in ~/.config, HOME being taken when it holds an absolute path and from the password database when
// not; the path keeps the bytes it was given, with one slash between its parts.
TEST_F (Settings, FileLandsInTheUserConfigFolder)
{
    const auto options = MainComponent::settingsOptions();
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.processLock, nullptr);
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");

    const std::string home = std::getenv ("HOME");
    const auto* account = ::getpwuid (::geteuid());
    ASSERT_NE (account, nullptr);
    const std::string accountHome = account->pw_dir;
    const std::string name = "Tolva USB/Tolva USB.settings";

    struct Case
    {
        std::string home;
        const char* config;
        std::string expected;
    };
    for (const auto& c :
         { Case { home, nullptr, home + "/.config/" + name }, Case { home, "/elsewhere/config/", "/elsewhere/config/" + name },
           Case { home, "relative/config", home + "/.config/" + name }, Case { "/", nullptr, "/.config/" + name },
           Case { home + "/jos\xe9", nullptr, home + "/jos\xe9/.config/" + name },
           Case { "~", nullptr, accountHome + "/.config/" + name }, Case { "~/x", nullptr, accountHome + "/.config/" + name } })
    {
        SCOPED_TRACE ("HOME " + c.home + ", XDG_CONFIG_HOME " + (c.config != nullptr ? c.config : "unset"));
        ::setenv ("HOME", c.home.c_str(), 1);
        if (c.config != nullptr)
            ::setenv ("XDG_CONFIG_HOME", c.config, 1);

        SettingsStore store;
        store.setStorageParameters (options);
        EXPECT_EQ (store.getPath(), c.expected);
        ::unsetenv ("XDG_CONFIG_HOME");
    }
    ::setenv ("HOME", home.c_str(), 1);

    // A file in ~/.config from before XDG_CONFIG_HOME led elsewhere stays in use, read and written there.
    writeSettings ({ { "MON", "true" } });
    const auto config = juce::File (home).getChildFile ("config");
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    {
        SettingsStore earlier;
        earlier.setStorageParameters (options);
        EXPECT_EQ (earlier.getPath(), settingsFile().getFullPathName().toStdString());
        EXPECT_EQ (earlier.getUserSettings()->getValue ("MON"), "true");
        earlier.getUserSettings()->setValue ("MON", "false");
    }
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "false" } }));
    EXPECT_FALSE (config.exists());
    ::unsetenv ("XDG_CONFIG_HOME");
    ASSERT_TRUE (settingsFile().getParentDirectory().deleteRecursively());

    attachDevice();
    auto* store = panel->appProperties.getUserSettings();
    store->setValue ("probe", "1");
    store->setValue ("quoted", "a & \"b\" <c");
    EXPECT_TRUE (panel->appProperties.save());
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (settingsFile().getSiblingFile ("Application Support").exists());

    // Byte for byte what JUCE's own properties file writes for the same values.
    const juce::TemporaryFile juceWritten (".settings");
    {
        juce::PropertiesFile juceFile (juceWritten.getFile(), options);
        juceFile.addAllPropertiesFrom (*store);
        ASSERT_TRUE (juceFile.save());
    }
    juce::MemoryBlock ours, theirs;
    ASSERT_TRUE (settingsFile().loadFileAsData (ours));
    ASSERT_TRUE (juceWritten.getFile().loadFileAsData (theirs));
    EXPECT_EQ (ours.toString(), theirs.toString());

    // A value whose text is markup too stays in the attribute, where JUCE reads it as well.
    store->setValue ("markup", "<b x=\"1\"/>");
    EXPECT_TRUE (panel->appProperties.save());
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("<VALUE name=\"markup\" val=\"&lt;b x=&quot;1&quot;/&gt;\"/>"));

    // Read back as written, in the same order.
    store->setValue ("last", "2");
    panel->appProperties.closeFiles();
    store = panel->appProperties.getUserSettings();
    EXPECT_EQ (store->getValue ("markup"), "<b x=\"1\"/>");
    EXPECT_EQ (store->getValue ("quoted"), "a & \"b\" <c");
    EXPECT_EQ (store->getAllProperties().getAllKeys(), (juce::StringArray { "probe", "quoted", "markup", "last" }));
}

TEST_F (Settings, SavingStoresTheMonitoringAndInputChoices)
{
    attachDevice();
    click (*panel->buttonMic);
    panel->saveProperties();
    auto* store = panel->appProperties.getUserSettings();
    EXPECT_EQ (store->getValue ("MON"), "false");
    EXPECT_EQ (store->getValue ("MON_INPUT"), "1");

    click (*panel->buttonToggleMonitoring);
    click (*panel->buttonHIZ);
    panel->saveProperties();
    EXPECT_EQ (store->getValue ("MON"), "true");
    EXPECT_EQ (store->getValue ("MON_INPUT"), "2");

    // No input lit at all stores "0".
    for (auto* button : { panel->buttonLine.get(), panel->buttonMic.get(), panel->buttonHIZ.get(), panel->buttonMicHIZ.get() })
        button->setToggleState (false, juce::dontSendNotification);
    panel->saveProperties();
    EXPECT_EQ (store->getValue ("MON_INPUT"), "0");
}

TEST_F (Settings, ClicksAloneWriteNothing)
{
    attachDevice();
    click (*panel->buttonMic);
    click (*panel->buttonToggleMonitoring);
    EXPECT_FALSE (panel->appProperties.getUserSettings()->containsKey ("MON"));
    EXPECT_FALSE (panel->appProperties.getUserSettings()->containsKey ("MON_INPUT"));
    EXPECT_FALSE (panel->appProperties.getUserSettings()->needsToBeSaved());
}

TEST_F (Settings, RemovalWritesTheChoicesAndTheFileFollowsAfterTheSaveDelay)
{
    attachDevice();
    click (*panel->buttonToggleMonitoring);
    click (*panel->buttonMic);

    ASSERT_TRUE (unplugAndWaitForRemoval());

    auto* store = panel->appProperties.getUserSettings();
    EXPECT_EQ (store->getValue ("MON"), "true");
    EXPECT_EQ (store->getValue ("MON_INPUT"), "1");
    EXPECT_FALSE (settingsFile().exists());   // written 3000 ms after the change

    ASSERT_TRUE (testing_support::pumpUntil ([] { return settingsFile().existsAsFile(); }, 8000));
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "true" }, { "MON_INPUT", "1" } }));
}

TEST_F (Settings, DestroyingThePanelWithADeviceWritesTheFileAtOnce)
{
    attachDevice();
    click (*panel->buttonHIZ);
    click (*panel->buttonToggleMonitoring);

    destroyPanel();

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "true" }, { "MON_INPUT", "2" } }));
}

TEST_F (Settings, DestroyingThePanelWithoutADeviceKeepsTheEarlierChoices)
{
    writeSettings ({ { "MON", "true" }, { "MON_INPUT", "1" } });
    createPanelWithoutDevice();
    ASSERT_EQ (panel->hidDevice, nullptr);
    panel->buttonToggleMonitoring->setToggleState (false, juce::dontSendNotification);
    panel->buttonHIZ->setToggleState (true, juce::dontSendNotification);

    destroyPanel();
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "true" }, { "MON_INPUT", "1" } }));
}

TEST_F (Settings, MissingFileGivesTheDefaults)
{
    ASSERT_FALSE (settingsFile().exists());
    attachDevice();

    EXPECT_TRUE (panel->buttonLine->getToggleState());
    EXPECT_FALSE (panel->buttonToggleMonitoring->getToggleState());
    EXPECT_FALSE (settingsFile().exists());   // reading creates nothing
}

TEST_F (Settings, KeyNamesAreCaseSensitive)
{
    writeSettings ({ { "mon", "true" }, { "mon_input", "1" } });

    attachDevice();
    EXPECT_FALSE (panel->buttonToggleMonitoring->getToggleState());
    EXPECT_TRUE (panel->buttonLine->getToggleState());
}

// Something at the settings path that can't be read: the panel starts with the defaults, keeps working,
// and the next save writes a good file. What stood there is kept as it was, as "Tolva USB.settings.bad1",
// and one line on standard error says so; an empty file holds nothing and is simply written over.
struct PlacedAtPath
{
    const char* name;
    std::function<void()> put;
    const char* reason;   // empty: nothing is set aside
};

void PrintTo (const PlacedAtPath& placed, std::ostream* os)
{
    *os << placed.name;
}

class DamagedSettings : public DeviceRoadTest,
                        public ::testing::WithParamInterface<PlacedAtPath>
{};

TEST_P (DamagedSettings, PanelStartsWithDefaultsKeepsWhatStoodThereAndTheNextSaveWritesAGoodFile)
{
    GetParam().put();
    const auto before = entryAt (settingsFile());
    ASSERT_NE (before, "none");

    StderrLines errors;
    attachDevice();

    EXPECT_TRUE (panel->buttonLine->getToggleState());
    EXPECT_FALSE (panel->buttonToggleMonitoring->getToggleState());
    EXPECT_EQ (reportsReceived(), (std::vector<Bytes> { expectedReport (0x1a, 0x00), expectedReport (0x2a, 0x04) }));

    const juce::String reason (GetParam().reason);
    if (reason.isNotEmpty())
    {
        // Stops here otherwise: reading the file below would wait for ever on a FIFO left in place.
        ASSERT_EQ (entryAt (setAsideFile (1)), before);
        EXPECT_EQ (errors.lines(), juce::StringArray (notReadLine (reason, 1)));
    }
    else
    {
        EXPECT_EQ (namesInSettingsFolder(), juce::StringArray ("Tolva USB.settings"));
        EXPECT_TRUE (errors.lines().isEmpty());
    }

    // Still working.
    click (*panel->buttonMic);
    EXPECT_EQ (reportsReceived().back(), expectedReport (0x2a, 0x01));

    destroyPanel();
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "false" }, { "MON_INPUT", "1" } }));
    if (reason.isNotEmpty())
    {
        EXPECT_EQ (entryAt (setAsideFile (1)), before);
    }

    juce::PropertiesFile reread (settingsFile(), MainComponent::settingsOptions());
    EXPECT_TRUE (reread.isValidFile());
    EXPECT_EQ (reread.getValue ("MON_INPUT"), "1");
}

namespace
{
    PlacedAtPath fileHolding (const char* name, const std::string& content,
                              const char* reason = "not a settings file of this program")
    {
        return { name, [content] { writeRawSettings (content); }, reason };
    }

    // "$HOME" in the text stands for the test's home folder.
    void linkSettingsTo (const juce::String& text)
    {
        ASSERT_TRUE (makeLink (settingsFile(), text.replace ("$HOME", juce::SystemStats::getEnvironmentVariable ("HOME", {}))));
    }

    // No one writes to it: opening it to read would wait for ever.
    void makeFifo()
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    }

    PlacedAtPath linkTo (const char* name, const char* text, const char* reason)
    {
        return { name, [text] { linkSettingsTo (text); }, reason };
    }
}

INSTANTIATE_TEST_SUITE_P (
    CorruptOrTruncated, DamagedSettings,
    ::testing::Values (
        fileHolding ("notXml", std::string ("this is not a settings file \x01\x02\x03", 31)),
        fileHolding ("empty", std::string(), ""), fileHolding ("cutInTheHeader", std::string (goodFile).substr (0, 20)),
        fileHolding ("cutAfterTheRootTag", std::string (goodFile).substr (0, 52)),
        fileHolding ("cutAfterAValue", std::string (goodFile).substr (0, 86)),
        fileHolding ("neverClosed", "<PROPERTIES><VALUE name=\"MON\" val=\"true\"/><VALUE name=\"MON_INPUT\" val=\"2\"/>"),
        fileHolding ("anotherRoot", "<SETTINGS><VALUE name=\"MON\" val=\"true\"/></SETTINGS>"),
        fileHolding ("valueTheReaderWouldChange", "<PROPERTIES><VALUE name=\"Note\" val=\"Studio&nbsp;A\"/></PROPERTIES>")),
    [] (const auto& info) { return std::string (info.param.name); });

// Nothing a file's bytes could be read from: never opened, never blocked on.
INSTANTIATE_TEST_SUITE_P (
    NoFileToRead, DamagedSettings,
    ::testing::Values (PlacedAtPath { "fifo", makeFifo, "not a regular file" },
                       PlacedAtPath { "folder", [] { ASSERT_TRUE (settingsFile().getChildFile ("inside").create()); },
                                      "not a regular file" },
                       linkTo ("linkToADevice", "/dev/zero", "not a regular file"),
                       linkTo ("linkToItself", "Tolva USB.settings", "Too many levels of symbolic links"),
                       linkTo ("linkIntoAMissingFolder", "$HOME/missing/Tolva USB.settings", "No such file or directory")),
    [] (const auto& info) { return std::string (info.param.name); });

// JUCE's reader takes "</" as the end of the outer element, so a file cut inside its last tag still
// holds every value and is read as it is; the next change writes it out whole.
TEST_F (Settings, FileCutInsideItsClosingTagKeepsItsValues)
{
    const std::string content (goodFile);
    writeRawSettings (content.substr (0, content.size() - 6));

    attachDevice();
    EXPECT_TRUE (panel->buttonToggleMonitoring->getToggleState());
    EXPECT_TRUE (panel->buttonHIZ->getToggleState());

    click (*panel->buttonMic);
    destroyPanel();
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "true" }, { "MON_INPUT", "1" } }));
    EXPECT_TRUE (settingsFile().loadFileAsString().trimEnd().endsWith ("</PROPERTIES>"));
    EXPECT_EQ (namesInSettingsFolder(), juce::StringArray ("Tolva USB.settings"));
}

TEST_F (Settings, RemovalAfterACorruptStartIsSavedByTheTimer)
{
    writeRawSettings ("<PROPERTIES><VALUE name=\"MON\" val=\"tr");
    attachDevice();
    EXPECT_FALSE (panel->buttonToggleMonitoring->getToggleState());

    click (*panel->buttonToggleMonitoring);
    click (*panel->buttonHIZ);
    ASSERT_TRUE (unplugAndWaitForRemoval());

    // The panel stays up: the file follows from the store's own save timer.
    ASSERT_TRUE (testing_support::pumpUntil ([] { return juce::parseXML (settingsFile()) != nullptr; }, 8000));
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "true" }, { "MON_INPUT", "2" } }));
}

//==============================================================================
// Whatever text a value holds, the file the program writes for it is one its next start reads, and the
// value comes back as it was, beside the program's own; JUCE's reader takes the same values from it.
struct ValueCase
{
    const char* name;
    juce::String value;
};

void PrintTo (const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedValue : public DeviceRoadTest,
                   public ::testing::WithParamInterface<ValueCase>
{
public:
    static void setValues (juce::PropertySet& values, const juce::String& note)
    {
        values.setValue ("MON_INPUT", "1");
        values.setValue ("Note", note);
        values.setValue ("WindowPosition", "100 50 352 319");
    }
};

TEST_P (SavedValue, ReadsBackAsItWasAtTheNextStart)
{
    const auto& value = GetParam().value;
    StderrLines errors;
    {
        SettingsStore store;
        store.setStorageParameters (MainComponent::settingsOptions());
        SavedValue::setValues (*store.getUserSettings(), value);
        ASSERT_TRUE (store.save());
    }

    SettingsStore store;
    store.setStorageParameters (MainComponent::settingsOptions());
    const auto* values = store.getUserSettings();
    EXPECT_EQ (values->getValue ("Note"), value);
    EXPECT_EQ (values->getValue ("MON_INPUT"), "1");
    EXPECT_EQ (values->getValue ("WindowPosition"), "100 50 352 319");
    EXPECT_TRUE (errors.lines().isEmpty());
    EXPECT_EQ (namesInSettingsFolder(), juce::StringArray ("Tolva USB.settings"));

    const juce::PropertiesFile juceRead (settingsFile(), MainComponent::settingsOptions());
    EXPECT_EQ (juceRead.getValue ("Note"), value);
}

namespace
{
    juce::String nestedMarkup (int levels)
    {
        return juce::String::repeatedString ("<a>", levels - 1) + "<b/>" + juce::String::repeatedString ("</a>", levels - 1);
    }

    // Letters as long as the file may take: each one is one byte of it.
    juce::String fillingTheFile()
    {
        juce::PropertySet values;
        SavedValue::setValues (values, {});
        const auto room = SettingsFileCheck::maxFileBytes - juce::int64 (SettingsFileFormat::write (values).getSize());
        return juce::String::repeatedString ("x", int (room));
    }

    const int markupLevels = SettingsFileCheck::maxDepth - 2;
}

INSTANTIATE_TEST_SUITE_P (
    EveryForm, SavedValue,
    ::testing::Values (
        ValueCase { "plainText", "dark" }, ValueCase { "empty", "" },
        ValueCase { "markupSigns", "a & \"b\" <c> 'd' &amp; ]]> <!--" }, ValueCase { "element", "<b/>" },
        ValueCase { "elementWithText", "<a>x &amp; &lt;y&gt;</a>" },
        ValueCase { "nestedElements", "<a><b><c>x</c><d/></b>y<e/></a>" },
        ValueCase { "elementWithAttributes", "<b x=\"1\" y=\"&amp;&quot;&lt;\"/>" },
        ValueCase { "elementInSingleQuotes", "<b x='1'/>" }, ValueCase { "elementWithSpacesAround", "  <b/>\n" },
        ValueCase { "elementWithSpacesInside", "<a> <b/> </a>" }, ValueCase { "elementWithTextAfterIt", "<b/>tail" },
        ValueCase { "elementWithAHeader", "<?xml version=\"1.0\"?><b/>" },
        ValueCase { "elementWithAComment", "<a><!-- c --></a>" },
        ValueCase { "elementWithCharacterData", "<a><![CDATA[<x>]]></a>" },
        ValueCase { "elementDeclaringEntities", "<!DOCTYPE a [<!ENTITY e \"&#60;x/&#62;\">]><a>&e;</a>" },
        ValueCase { "spacesAround", "  x  " }, ValueCase { "lineBreaksAndTabs", "a\tb\nc\r\nd\r" },
        ValueCase { "nonAscii", juce::CharPointer_UTF8 ("\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9a") },
        ValueCase { "nonAsciiMarkup", juce::CharPointer_UTF8 ("<b n=\"\xc3\xa9\">\xe2\x82\xac</b>") },
        ValueCase { "markupAsDeepAsAFileHolds", nestedMarkup (markupLevels) },
        ValueCase { "markupDeeperThanAFileHolds", nestedMarkup (markupLevels + 1) },
        ValueCase { "markupOfMoreElementsThanAFileHolds",
                    "<a>" + juce::String::repeatedString ("<b/>", SettingsFileCheck::maxElements) + "</a>" },
        // With the root and the three values, one element more than a file holds.
        ValueCase { "markupOfAsManyElementsAsAFileHoldsBesideTheValues",
                    "<a>" + juce::String::repeatedString ("<b/>", SettingsFileCheck::maxElements - 4) + "</a>" },
        ValueCase { "elementHoldingElementsAfterText", "<a>t<b><c/></b></a>" },
        ValueCase { "richText", "<p>Studio <b><i>A</i></b></p>" }, ValueCase { "textFillingTheFile", fillingTheFile() }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Temporary files of a save cut short (by a crash or a kill) go at the next start, beside the file and
// beside its link's target. Nothing else does: not the file of a save another instance is making at
// that moment, not a file of the user's beside the target, whatever its name. The names earlier
// versions used go only from the program's own folder.
TEST_F (Settings, TemporaryFilesOfASaveCutShortGoAtTheNextStart)
{
    const auto folder = settingsFile().getParentDirectory();
    const auto dotfiles = folder.getSiblingFile ("dotfiles");
    ASSERT_TRUE (dotfiles.deleteRecursively());
    ASSERT_TRUE (dotfiles.createDirectory());
    const auto target = dotfiles.getChildFile ("config.xml");
    ASSERT_TRUE (makeLink (settingsFile(), target.getFullPathName()));
    ASSERT_TRUE (target.replaceWithText (goodFile));

    const juce::StringArray leftovers { "Tolva USB_temp0.settings", "Tolva USB_temp7fa3c01e.settings",
                                        "Tolva USB_tempffffffff2.settings",
                                        ".Tolva USB.settings.tolva-usb-save-0123456789abcdef" };
    const juce::StringArray others { "Tolva USB_temp.settings",
                                     "Tolva USB_tempXYZ.settings",
                                     "Tolva USB_temp12.xml",
                                     "Other_temp12.settings",
                                     "Tolva USB_temp12.settings.bak",
                                     "config_temp12.xml",
                                     ".Tolva USB.settings.tolva-usb-save-0123" };
    for (const auto& name : leftovers)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("cut short"));
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("kept"));
    // Not files of ours, whatever their names.
    ASSERT_TRUE (folder.getChildFile ("Tolva USB_temp1.settings").createDirectory());
    ASSERT_TRUE (makeLink (folder.getChildFile ("Tolva USB_temp2.settings"), "Other_temp12.settings"));

    // Beside the target: the user's own files, a leftover of ours, and the file of a save going on.
    const juce::StringArray users { "config_temp1.xml", "config_temp2024.xml", "config_tempfeed.xml",
                                    "Tolva USB_temp5d.settings", ".config.xml.tolva-usb-save-0123456789ABCDEF" };
    for (const auto& name : users)
        ASSERT_TRUE (dotfiles.getChildFile (name).replaceWithText ("the user's"));
    ASSERT_TRUE (dotfiles.getChildFile (".config.xml.tolva-usb-save-00000000deadbeef").replaceWithText ("cut short"));
    const auto beingSaved = dotfiles.getChildFile (".config.xml.tolva-usb-save-fedcba9876543210");
    ASSERT_TRUE (beingSaved.replaceWithText ("being written"));
    const int saving = ::open (beingSaved.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ (::flock (saving, LOCK_EX), 0);

    createPanelWithoutDevice();
    EXPECT_EQ (panel->appProperties.getUserSettings()->getValue ("MON_INPUT"), "2");

    auto expected = others;
    expected.addArray ({ "Tolva USB.settings", "Tolva USB_temp1.settings", "Tolva USB_temp2.settings" });
    expected.sort (false);
    EXPECT_EQ (namesInSettingsFolder(), expected);
    EXPECT_EQ (entryAt (folder.getChildFile ("Tolva USB_temp1.settings")), "folder");

    auto expectedBesideTarget = users;
    expectedBesideTarget.addArray ({ "config.xml", beingSaved.getFileName() });
    expectedBesideTarget.sort (false);
    EXPECT_EQ (namesIn (dotfiles), expectedBesideTarget);

    // Once its writer is gone, the next start takes it for what it is then: a leftover.
    ::close (saving);
    panel->appProperties.closeFiles();
    panel->appProperties.getUserSettings();
    expectedBesideTarget.removeString (beingSaved.getFileName());
    EXPECT_EQ (namesIn (dotfiles), expectedBesideTarget);

    destroyPanel();
    EXPECT_TRUE (dotfiles.deleteRecursively());
}

// Another instance that starts while this one saves (a second session on the same home, a start that
// lost the race to be the one instance) never takes the temporary file of that save, and removes what a
// save cut short left: every save lands, and no leftover stays. So on file systems whose locks fail (an
// NFS home without its lock service) or do nothing (some FUSE ones) as well, and where a clean-up the
// locks don't reach (on another machine) took a save's file away: that save makes another.
struct LockingCase
{
    const char* name;
    AtomicFileWriter::LockCall lockCall;
};

void PrintTo (const LockingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Locking : public DeviceRoadTest,
                public ::testing::WithParamInterface<LockingCase>
{
protected:
    void SetUp() override
    {
        DeviceRoadTest::SetUp();
        savesToTakeAway = 1;
        AtomicFileWriter::setLockCall (GetParam().lockCall);
    }

    void TearDown() override
    {
        AtomicFileWriter::setLockCall (nullptr);
        DeviceRoadTest::TearDown();
    }

public:
    // How many saves lose their temporary file to a clean-up on another machine.
    static inline std::atomic<int> savesToTakeAway { 0 };
};

namespace
{
    // What a descriptor has open, by name.
    std::string pathOpenAt (int fd)
    {
        std::vector<char> path (4096);
        const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path.data(), path.size());
        return std::string (path.data(), size_t (std::max<ssize_t> (length, 0)));
    }

    bool isWriters (int fd)
    {
        return (::fcntl (fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
    }

    int failingLocks (int, int)
    {
        errno = ENOLCK;
        return -1;
    }

    int locksThatDoNothing (int, int)
    {
        return 0;
    }

    // Locks a clean-up elsewhere doesn't see: it removes a save's file as the save locks it.
    int locksUnseenElsewhere (int fd, int operation)
    {
        if (isWriters (fd) && Locking::savesToTakeAway-- > 0)
            ::unlink (pathOpenAt (fd).c_str());
        return ::flock (fd, operation);
    }
}

TEST_P (Locking, SavesLandWhileAnotherInstanceStartsAndLeftoversGo)
{
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    const auto leftover = folder.getChildFile (".tolva-usb-save-00000000deadbeef");
    ASSERT_TRUE (leftover.replaceWithText ("cut short"));
    const auto cutShort = std::time (nullptr) - AtomicFileWriter::leftoverAfterSeconds - 60;
    const timeval times[2] = { { cutShort, 0 }, { cutShort, 0 } };
    ASSERT_EQ (::utimes (leftover.getFullPathName().toRawUTF8(), times), 0);

    const auto path = settingsFile().getFullPathName().toStdString();
    constexpr int saves = 100;
    std::atomic<bool> saving { true };
    std::atomic<int> failed { 0 };

    std::thread saver (
        [&]
        {
        for (int i = 1; i <= saves; ++i)
        {
            const auto bytes = std::to_string (i);
            if (AtomicFileWriter::write (path, bytes.data(), bytes.size()).failed())
                ++failed;
        }
        saving = false;
    });

    int starts = 0;
    do
    {
        AtomicFileWriter::removeLeftovers (path, AtomicFileWriter::OldNames::remove);
        ++starts;
    } while (saving);
    saver.join();

    EXPECT_EQ (failed, 0) << "of " << saves << " saves, with " << starts << " starts meanwhile";
    EXPECT_EQ (entryAt (settingsFile()), "file:" + std::to_string (saves));
    EXPECT_EQ (namesInSettingsFolder(), juce::StringArray ("Tolva USB.settings"));
}

INSTANTIATE_TEST_SUITE_P (FileSystems, Locking,
                          ::testing::Values (LockingCase { "flock", nullptr }, LockingCase { "failing", failingLocks },
                                             LockingCase { "doingNothing", locksThatDoNothing },
                                             LockingCase { "unseenElsewhere", locksUnseenElsewhere }),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
    // A clean-up in another process that took the first save's file for a leftover in the moment before
    // the save locked it, and was stopped there (Ctrl-Z, a debugger) with its lock held.
    std::atomic<int> stoppedCleanUp { -1 };

    int locksOfAStoppedCleanUp (int fd, int operation)
    {
        if (isWriters (fd) && stoppedCleanUp == -1)
        {
            stoppedCleanUp = ::open (pathOpenAt (fd).c_str(), O_RDONLY | O_CLOEXEC);
            ::flock (stoppedCleanUp, LOCK_SH);
        }
        return ::flock (fd, operation);
    }
}

// The save never waits for it: the window would freeze until the clean-up went on.
TEST_F (Settings, ASaveNeverWaitsForALockHeldElsewhere)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    AtomicFileWriter::setLockCall (locksOfAStoppedCleanUp);
    const auto path = settingsFile().getFullPathName().toStdString();

    auto saved = std::async (std::launch::async, [&path] { return AtomicFileWriter::write (path, "1", 1).wasOk(); });
    const bool ended = saved.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    // The clean-up goes on; a save that waited for it ends now.
    ::close (stoppedCleanUp.exchange (-1));
    AtomicFileWriter::setLockCall (nullptr);

    EXPECT_TRUE (ended) << "the save still waited after 10 s";
    EXPECT_TRUE (saved.get());
    EXPECT_EQ (entryAt (settingsFile()), "file:1");
    EXPECT_EQ (namesInSettingsFolder(), juce::StringArray ("Tolva USB.settings"));
}

//==============================================================================
// A settings file linked from elsewhere (a dotfiles folder): read through the link, and saved through
// it, so the link stays and its target gets the new contents with its owner, group and permission bits
// kept (a save as root with a user's home, as "sudo -E" gives, leaves the user's file theirs). A chain
// of links is followed to its end; a dangling link gets its target created. A name as long as names may
// be takes no longer temporary name.
struct LinkCase
{
    const char* name;
    juce::StringArray links;   // from the settings path on: each entry names the next, the last the target
    bool targetExists;
};

void PrintTo (const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkedSettings : public DeviceRoadTest,
                       public ::testing::WithParamInterface<LinkCase>
{
protected:
    // A user's file as root finds it, under another owner and group; as a user, the user's own file in
    // another of their groups where they have one.
    static uid_t usersOwnId() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }

    static gid_t usersGroupId()
    {
        if (::geteuid() == 0)
            return 65534;
        gid_t groups[64];
        const int count = ::getgroups (64, groups);
        for (int i = 0; i < count; ++i)
            if (groups[i] != ::getegid())
                return groups[i];
        return ::getegid();
    }

    void SetUp() override
    {
        DeviceRoadTest::SetUp();
        ASSERT_TRUE (dotfiles.deleteRecursively());
        ASSERT_TRUE (dotfiles.createDirectory());
    }

    void TearDown() override
    {
        DeviceRoadTest::TearDown();
        EXPECT_TRUE (dotfiles.deleteRecursively());
    }

    const juce::File dotfiles = settingsFile().getParentDirectory().getSiblingFile ("dotfiles");
};

TEST_P (LinkedSettings, SavingKeepsTheLinksAndUpdatesTheTarget)
{
    const auto& links = GetParam().links;
    std::vector<juce::File> places { settingsFile() };
    for (int i = 0; i < links.size(); ++i)
    {
        // Relative texts count from the link's own folder.
        places.push_back (places.back().getSiblingFile (links[i]));
        ASSERT_TRUE (makeLink (places[size_t (i)], links[i]));
    }
    const auto target = places.back();

    if (GetParam().targetExists)
    {
        const juce::String content =
            "<PROPERTIES><VALUE name=\"MON\" val=\"true\"/><VALUE name=\"Theme\" val=\"dark\"/></PROPERTIES>";
        // Written in place: JUCE's own writer needs a longer name beside it.
        {
            juce::FileOutputStream out (target);
            ASSERT_TRUE (out.openedOk());
            out.writeText (content, false, false, nullptr);
        }
        ASSERT_EQ (::chown (target.getFullPathName().toRawUTF8(), usersOwnId(), usersGroupId()), 0);
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    }
    const auto owners =
        GetParam().targetExists ? ownersOf (target) : std::to_string (::geteuid()) + ":" + std::to_string (::getegid());

    attachDevice();
    EXPECT_EQ (panel->buttonToggleMonitoring->getToggleState(), GetParam().targetExists);
    click (*panel->buttonHIZ);
    destroyPanel();

    for (int i = 0; i < links.size(); ++i)
        EXPECT_EQ (entryAt (places[size_t (i)]), "link:" + links[i].toStdString());

    auto expected = Values { { "MON", GetParam().targetExists ? "true" : "false" }, { "MON_INPUT", "2" } };
    if (GetParam().targetExists)
        expected["Theme"] = "dark";
    EXPECT_EQ (readSettingsXml (target), expected);

    const auto umask = ::umask (0);
    ::umask (umask);
    EXPECT_EQ (modeOf (target), GetParam().targetExists ? 0640 : int (0644 & ~umask));
    EXPECT_EQ (ownersOf (target), owners);

    juce::StringArray linked;
    for (size_t i = 1; i < places.size(); ++i)
        linked.add (places[i].getFileName());
    for (const auto& name : namesIn (dotfiles))
        EXPECT_TRUE (linked.contains (name)) << name << " left beside the target";
}

INSTANTIATE_TEST_SUITE_P (
    Dotfiles, LinkedSettings,
    ::testing::Values (LinkCase { "oneLink", { "../dotfiles/tolva.xml" }, true },
                       LinkCase { "chain", { "../dotfiles/link", "tolva.xml" }, true },
                       LinkCase { "dangling", { "../dotfiles/tolva.xml" }, false },
                       LinkCase { "longestName", { "../dotfiles/" + juce::String::repeatedString ("t", 255) }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A save that fails tells so in one line on standard error naming the file and the reason, and what
// stood at the path stays as it was. (The user's stand-ins, as root can't be refused: a read-only
// folder is a folder that is a file; a full disk is a file size limit.)
struct SaveFailure
{
    const char* name;
    void (*before)();                 // before the panel starts
    void (*after) (MainComponent&);   // between its start and its save
    const char* reason;
};

void PrintTo (const SaveFailure& c, std::ostream* os)
{
    *os << c.name;
}

class FailedSave : public DeviceRoadTest,
                   public ::testing::WithParamInterface<SaveFailure>
{
protected:
    void TearDown() override
    {
        restoreFileSizeLimit();
        DeviceRoadTest::TearDown();

        // ~/.config a folder again, for the tests that follow.
        const auto config = settingsFile().getParentDirectory().getParentDirectory();
        if (entryAt (config) != "folder")
        {
            EXPECT_EQ (::unlink (config.getFullPathName().toRawUTF8()), 0);
        }
    }

public:
    static void limitFileSize (rlim_t bytes)
    {
        ::signal (SIGXFSZ, SIG_IGN);
        rlimit limit;
        ::getrlimit (RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    static void restoreFileSizeLimit()
    {
        rlimit limit;
        ::getrlimit (RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit (RLIMIT_FSIZE, &limit);
        ::signal (SIGXFSZ, SIG_DFL);
    }
};

TEST_P (FailedSave, SaysSoOnceAndKeepsWhatStoodThere)
{
    GetParam().before();
    attachDevice();
    click (*panel->buttonMic);
    GetParam().after (*panel);
    const auto folderBefore = namesInSettingsFolder();
    const auto before = entryAt (settingsFile());
    const auto folderEntry = entryAt (settingsFile().getParentDirectory());

    {
        StderrLines errors;
        destroyPanel();
        FailedSave::restoreFileSizeLimit();
        EXPECT_EQ (errors.lines(), juce::StringArray (notSavedLine (GetParam().reason)));
    }

    EXPECT_EQ (entryAt (settingsFile()), before);
    EXPECT_EQ (entryAt (settingsFile().getParentDirectory()), folderEntry);
    EXPECT_EQ (namesInSettingsFolder(), folderBefore);   // no temporary file left
}

namespace
{
    void putAFileInPlaceOfTheFolder()
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().create());
        ASSERT_TRUE (settingsFile().getParentDirectory().replaceWithText ("in the way"));
    }

    void writeAGoodFile()
    {
        writeSettings ({ { "MON", "true" } });
    }

    void changeNothing (MainComponent&)
    {}

    void putAFolderInPlaceOfTheFile (MainComponent&)
    {
        ASSERT_TRUE (settingsFile().deleteFile());
        ASSERT_TRUE (settingsFile().getChildFile ("inside").create());
    }

    // Read from 12 kB, the values take more than 64 kB written out: every quote becomes "&quot;".
    void writeAFileThatGrowsWhenSaved()
    {
        writeRawSettings ("<PROPERTIES><VALUE name=\"MON\" val=\"true\"/><VALUE name=\"Note\" val='"
                          + std::string (12000, '"') + "'/></PROPERTIES>");
    }

    // Values enough for a file of more elements than the reader takes, though a small one.
    void addValuesUpToTheElementsOfAFile (MainComponent& panel)
    {
        auto* values = panel.appProperties.getUserSettings();
        for (int i = values->getAllProperties().size(); i < SettingsFileCheck::maxElements; ++i)
            values->setValue ("k" + juce::String (i), "v");
    }

    // What stands at ~/.config is no folder: the settings folder can't be made in it.
    void putAFileInPlaceOfTheConfigFolder()
    {
        const auto config = settingsFile().getParentDirectory().getParentDirectory();
        ASSERT_TRUE (config.deleteRecursively());
        ASSERT_TRUE (config.replaceWithText ("in the way"));
    }

    void putADanglingLinkInPlaceOfTheConfigFolder()
    {
        const auto config = settingsFile().getParentDirectory().getParentDirectory();
        ASSERT_TRUE (config.deleteRecursively());
        ASSERT_TRUE (makeLink (config, "missing"));
    }

    // The new contents outgrow what may be written.
    void fillTheDisk (MainComponent& panel)
    {
        panel.appProperties.getUserSettings()->setValue ("padding", juce::String::repeatedString ("x", 2000));
        FailedSave::limitFileSize (1000);
    }
}

INSTANTIATE_TEST_SUITE_P (
    StandIns, FailedSave,
    ::testing::Values (SaveFailure { "folderIsAFile", putAFileInPlaceOfTheFolder, changeNothing, "Not a directory" },
                       SaveFailure { "folderAtThePathAfterStart", writeAGoodFile, putAFolderInPlaceOfTheFile, "Is a directory" },
                       SaveFailure { "diskFull", writeAGoodFile, fillTheDisk, "File too large" },
                       SaveFailure { "largerThanReadBack", writeAFileThatGrowsWhenSaved, changeNothing,
                                     "the values would make a file larger than the 65536 bytes the program reads" },
                       SaveFailure { "moreValuesThanReadBack", writeAGoodFile, addValuesUpToTheElementsOfAFile,
                                     "the values are more than the 999 a file the program reads holds" },
                       SaveFailure { "configIsAFile", putAFileInPlaceOfTheConfigFolder, changeNothing, "Not a directory" },
                       SaveFailure { "configIsADanglingLink", putADanglingLinkInPlaceOfTheConfigFolder, changeNothing,
                                     "No such file or directory" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The delayed save after a change tells of its failure as well; the next save that can write does.
TEST_F (Settings, DelayedSaveThatFailsSaysSo)
{
    auto options = MainComponent::settingsOptions();
    options.millisecondsBeforeSaving = 20;
    StderrLines errors;
    {
        SettingsStore store;
        store.setStorageParameters (options);
        store.getUserSettings()->setValue ("MON", "true");
        ASSERT_TRUE (settingsFile().getChildFile ("inside").create());

        ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! errors.lines().isEmpty(); }));
        EXPECT_EQ (errors.lines(), juce::StringArray (notSavedLine ("Is a directory")));
        EXPECT_EQ (entryAt (settingsFile()), "folder");

        ASSERT_TRUE (settingsFile().deleteRecursively());
    }
    EXPECT_EQ (errors.lines().size(), 1);
    EXPECT_EQ (readSettingsXml(), (Values { { "MON", "true" } }));
}

// What could not be read and may not be set aside stays where it is, and is never written over, not even
// through a link; the defaults apply and every save says why it writes nothing. A path too long to use is
// named for what it is.
struct LeftAloneCase
{
    const char* name;
    // Puts what stands at the path the options name, adjusting them.
    void (*place) (juce::PropertiesFile::Options&);
    // The read runs out of file descriptors, as under a low "ulimit -n".
    bool outOfDescriptors;
    // What the start says, after "Tolva USB: "; "$FILE" stands for the settings file's path.
    const char* told;
    const char* whyNotSaved;
    // What changes at the path while the program runs, if anything.
    void (*meanwhile) (const juce::File& file) = nullptr;
};

void PrintTo (const LeftAloneCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeftAlone : public DeviceRoadTest,
                  public ::testing::WithParamInterface<LeftAloneCase>
{};

namespace
{
    // Every descriptor the process opens from now on fails for want of one, until destroyed.
    class OutOfDescriptors
    {
    public:
        OutOfDescriptors()
        {
            ::getrlimit (RLIMIT_NOFILE, &saved);
            const int lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
            ::close (lowestFree);
            auto limit = saved;
            limit.rlim_cur = rlim_t (lowestFree);
            ::setrlimit (RLIMIT_NOFILE, &limit);
        }

        ~OutOfDescriptors() { ::setrlimit (RLIMIT_NOFILE, &saved); }

    private:
        rlimit saved;
    };

    // The settings file the options name, in the test's home.
    juce::File fileOf (const juce::PropertiesFile::Options& options)
    {
        return settingsFile().getParentDirectory().getSiblingFile (options.folderName)
            .getChildFile (options.applicationName + options.filenameSuffix);
    }

    // Each entry of a folder and what it is.
    juce::StringArray everythingIn (const juce::File& folder)
    {
        juce::StringArray all;
        for (const auto& name : namesIn (folder))
            all.add (name + ": " + entryAt (folder.getChildFile (name)));
        return all;
    }
}

TEST_P (LeftAlone, TheDefaultsApplyAndNoSaveWritesThere)
{
    auto options = MainComponent::settingsOptions();
    GetParam().place (options);
    const auto file = fileOf (options);
    auto before = entryAt (file);
    auto folderBefore = everythingIn (file.getParentDirectory());

    StderrLines errors;
    {
        SettingsStore store;
        store.setStorageParameters (options);
        {
            std::optional<OutOfDescriptors> limited;
            if (GetParam().outOfDescriptors)
            {
                // Opened once before, as by an earlier start: the sanitizer builds check the types the
                // store uses when they first meet them, through a pipe they can't make without descriptors.
                store.getUserSettings();
                store.closeFiles();
                limited.emplace();
            }
            store.getUserSettings();
        }
        EXPECT_EQ (store.getUserSettings()->getAllProperties().size(), 0);

        if (GetParam().meanwhile != nullptr)
        {
            GetParam().meanwhile (file);
            before = entryAt (file);
            folderBefore = everythingIn (file.getParentDirectory());
        }
        store.getUserSettings()->setValue ("MON", "true");
        EXPECT_FALSE (store.save());
    }

    const auto notSaved =
        "Tolva USB: the settings could not be saved to " + file.getFullPathName() + ": " + GetParam().whyNotSaved;
    const auto told = "Tolva USB: " + juce::String (GetParam().told).replace ("$FILE", file.getFullPathName());
    EXPECT_EQ (errors.lines(), (juce::StringArray { told, notSaved, notSaved }));
    EXPECT_EQ (entryAt (file), before);
    EXPECT_EQ (everythingIn (file.getParentDirectory()), folderBefore);
}

namespace
{
    const char* const keptAsItIs = "the file there could not be read, and is kept as it is";

    // A link whose name is as long as names may be, which leaves no room for a set-aside name; its
    // target could be written.
    void linkOfTheLongestName (juce::PropertiesFile::Options& options)
    {
        options.filenameSuffix = "." + juce::String::repeatedString ("x", 255 - options.applicationName.length() - 1);
        const auto file = fileOf (options);
        ASSERT_EQ (file.getFileName().length(), 255);
        ASSERT_TRUE (makeLink (file, "tolva.xml"));
        ASSERT_TRUE (file.getSiblingFile ("tolva.xml").replaceWithText ("not a settings file"));
    }

    void aGoodFile (juce::PropertiesFile::Options&)
    {
        writeSettings ({ { "MON", "false" }, { "MON_INPUT", "2" } });
    }

    // The settings folder a link to itself; then, while the program runs, a folder holding a file the
    // program never read.
    void folderThatLoops (juce::PropertiesFile::Options& options)
    {
        const auto folder = fileOf (options).getParentDirectory();
        ASSERT_TRUE (makeLink (folder, folder.getFileName()));
    }

    void repairTheFolder (const juce::File& file)
    {
        ASSERT_EQ (::unlink (file.getParentDirectory().getFullPathName().toRawUTF8()), 0);
        writeSettings ({ { "MON", "false" } });
    }

    // Folders nested past the longest path the system takes (PATH_MAX, 4096 bytes).
    void pathTooLong (juce::PropertiesFile::Options& options)
    {
        options.folderName = options.folderName + juce::String::repeatedString ("/folder", 600);
    }
}

INSTANTIATE_TEST_SUITE_P (
    NotReadNorSetAside, LeftAlone,
    ::testing::Values (LeftAloneCase { "cannotBeMovedAside", linkOfTheLongestName, false,
                                       "the settings file $FILE could not be read (not a settings file of this "
                                       "program) nor moved aside (File name too long); the defaults apply, and it "
                                       "is not written over",
                                       keptAsItIs },
                       LeftAloneCase { "outOfDescriptors", aGoodFile, true,
                                       "the settings file $FILE could not be read (Too many open files); the "
                                       "defaults apply, and it is not written over",
                                       keptAsItIs },
                       LeftAloneCase { "pathTooLong", pathTooLong, false,
                                       "the settings path $FILE cannot be used (File name too long); the defaults "
                                       "apply, and nothing is saved there",
                                       "File name too long" },
                       LeftAloneCase { "folderLoopsUntilRepaired", folderThatLoops, false,
                                       "the settings path $FILE cannot be used (Too many levels of symbolic links); "
                                       "the defaults apply, and nothing is saved there",
                                       "Too many levels of symbolic links", repairTheFolder }),
    [] (const auto& info) { return std::string (info.param.name); });

// A home named in Latin-1, not UTF-8: the settings folder is made there, and the file is read, set
// aside, written and named in every line with the bytes its path has, never with a text made of them.
TEST_F (Settings, PathKeepsTheBytesOfAHomeNamedInLatin1)
{
    const std::string testHome = std::getenv ("HOME");
    const auto home = testHome + "/jos\xe9";
    const auto file = home + "/.config/Tolva USB/Tolva USB.settings";
    ASSERT_EQ (::mkdir (home.c_str(), 0755), 0);
    const auto contentOf = [] (const std::string& path)
    {
        std::ifstream in (path);
        return std::string (std::istreambuf_iterator<char> (in), {});
    };

    ::setenv ("HOME", home.c_str(), 1);
    StderrLines errors;
    for (const auto* value : { "true", "false" })
    {
        SettingsStore store;
        store.setStorageParameters (MainComponent::settingsOptions());
        store.getUserSettings()->setValue ("MON", value);
        EXPECT_TRUE (store.save());
        EXPECT_NE (contentOf (file).find ("<VALUE name=\"MON\" val=\"" + std::string (value) + "\"/>"), std::string::npos);

        // What the next start finds there.
        std::ofstream (file) << "not a settings file";
    }

    {
        // A folder takes the file's place before the save at the end.
        SettingsStore store;
        store.setStorageParameters (MainComponent::settingsOptions());
        store.getUserSettings()->setValue ("MON", "true");
        ASSERT_EQ (::mkdir (file.c_str(), 0755), 0);
    }
    ::setenv ("HOME", testHome.c_str(), 1);

    const auto notRead = [&file] (int keptAs)
    {
        return "Tolva USB: the settings file " + file + " could not be read (not a settings file of this program); it is kept as "
               + file + ".bad" + std::to_string (keptAs) + ", and the defaults apply\n";
    };
    EXPECT_EQ (errors.bytes(),
               notRead (1) + notRead (2) + "Tolva USB: the settings could not be saved to " + file + ": Is a directory\n");
    EXPECT_EQ (contentOf (file + ".bad2"), "not a settings file");
    std::filesystem::remove_all (home);
}

// Run as root with a user's HOME (sudo -E), the folders the program makes there are the user's: theirs
// to save into later.
TEST_F (Settings, FoldersMadeInAHomeBelongToItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act in another user's home";

    const std::string testHome = std::getenv ("HOME");
    const auto home = testHome + "/user";
    ASSERT_EQ (::mkdir (home.c_str(), 0755), 0);
    ASSERT_EQ (::chown (home.c_str(), 65534, 65533), 0);

    ::setenv ("HOME", home.c_str(), 1);
    {
        SettingsStore store;
        store.setStorageParameters (MainComponent::settingsOptions());
        store.getUserSettings()->setValue ("MON", "true");
        EXPECT_TRUE (store.save());
    }
    ::setenv ("HOME", testHome.c_str(), 1);

    const auto umask = ::umask (0);
    ::umask (umask);
    for (const auto& [folder, mode] :
         { std::pair { home + "/.config", 0700 }, std::pair { home + "/.config/Tolva USB", int (0777 & ~umask) } })
    {
        struct stat info
        {};
        ASSERT_EQ (::stat (folder.c_str(), &info), 0) << folder;
        EXPECT_EQ (info.st_uid, 65534u) << folder;
        EXPECT_EQ (info.st_gid, 65533u) << folder;
        EXPECT_EQ (int (info.st_mode & 07777), mode) << folder;
    }
    std::filesystem::remove_all (home);
}
