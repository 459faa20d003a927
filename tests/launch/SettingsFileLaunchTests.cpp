// The real program started over a settings file it could never have written (one nested 100,000 levels
// deep, one of 2 MB of keys), with and without the reset switch, or over a FIFO at the settings path: it
// opens its window with the defaults at once, keeps what stood there aside, and writes a good file when
// it quits. Started with a HOME that is no absolute path, or beside a FIFO where desktops list the
// user's folders, it reads and writes its settings as at any other start.
#include "ProgramFixture.h"

#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <sys/stat.h>

namespace
{
    using namespace launch;

    // A normal start shows the window in about a tenth of a second. Reading the 2 MB file straight took
    // about 26 s, the deep file ended the program and a FIFO held the start for ever; the bound leaves
    // ample room for a loaded machine and sanitizer builds while staying far below the first.
    constexpr int windowBoundMs = 10000;

    std::string deepFile()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>";
        for (int i = 0; i < 100000; ++i)
            text += "<VALUE>";
        return text;
    }

    std::string fileOfManyKeys()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
        for (int i = 0; text.size() < 2000000; ++i)
            text += "  <VALUE name=\"k" + std::to_string (i) + "\" val=\"v\"/>\n";
        return text + "</PROPERTIES>\n";
    }

    // What stands at a path: "file of <n> bytes", "fifo", "other" or "none".
    std::string entryAt (const juce::File& file)
    {
        struct stat info;
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return "none";
        if (S_ISFIFO (info.st_mode))
            return "fifo";
        return S_ISREG (info.st_mode) ? "file of " + std::to_string (info.st_size) + " bytes" : "other";
    }

    bool putFile (const juce::File& settings, const std::string& content)
    {
        return settings.getParentDirectory().createDirectory() && settings.replaceWithData (content.data(), content.size());
    }

    // A FIFO that no one writes to: opening it to read blocks for ever.
    bool putFifo (const juce::File& settings)
    {
        return settings.getParentDirectory().createDirectory() && ::mkfifo (settings.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    struct StartCase
    {
        const char* name;
        bool (*put) (const juce::File& settings);   // what stands at the settings path at the start
        juce::StringArray arguments;
    };

    void PrintTo (const StartCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    bool putDeepFile (const juce::File& settings)
    {
        return putFile (settings, deepFile());
    }

    bool putFileOfManyKeys (const juce::File& settings)
    {
        return putFile (settings, fileOfManyKeys());
    }

    class UnreadableSettingsLaunch : public ProgramTest,
                                     public ::testing::WithParamInterface<StartCase>
    {};

    using OddHomeLaunch = ProgramTest;
}

TEST_P (UnreadableSettingsLaunch, WindowOpensWithTheDefaultsAndAGoodFileFollows)
{
    const auto settings = launch::settingsFile (home);
    ASSERT_TRUE (GetParam().put (settings));
    const auto placed = entryAt (settings);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto& app = start (GetParam().arguments);
    ASSERT_TRUE (app.started());

    const auto window = waitForWindowAt (app, centredDefaultBounds(), windowBoundMs);
    ASSERT_NE (window, 0u) << "no window at the default place within " << windowBoundMs << " ms; exit "
                           << app.waitForExit (0).value_or (-1);
    std::cout << "window after " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms\n";

    EXPECT_EQ (entryAt (settings.getSiblingFile ("Tolva USB.settings.bad1")), placed);

    closeAndExpectExit (app, window);
    EXPECT_EQ (launch::storedWindowPosition (home), centredDefaultBounds().toString());
    EXPECT_EQ (entryAt (settings.getSiblingFile ("Tolva USB.settings.bad1")), placed);
    EXPECT_TRUE (log().loadFileAsString().contains ("Tolva USB: the settings file " + settings.getFullPathName()
                                                    + " could not be read"));
}

INSTANTIATE_TEST_SUITE_P (NeverWritten, UnreadableSettingsLaunch,
                          ::testing::Values (StartCase { "deep", putDeepFile, {} },
                                             StartCase { "deepWithReset", putDeepFile, { "/default" } },
                                             StartCase { "manyKeys", putFileOfManyKeys, {} },
                                             StartCase { "manyKeysWithReset", putFileOfManyKeys, { "/default" } },
                                             StartCase { "fifo", putFifo, {} }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// An unexpanded "~" as HOME (from a script or a unit file) once made the program recurse without end, a
// FIFO at ~/.config/user-dirs.dirs held its start for ever, and a home named in Latin-1 kept the settings
// from being read or saved (and one that JUCE reads as shorter UTF-8 made its font lookup write past a
// string). The settings sit in the config folder, with a window state the window must come back with.
TEST_F (OddHomeLaunch, AHomeOfATildeOrInLatin1OrAFifoAmongTheDesktopFoldersStartsAsUsual)
{
    const juce::Rectangle<int> placed (100, 50, 352, 319);
    const auto* account = ::getpwuid (::geteuid());
    ASSERT_NE (account, nullptr);
    ASSERT_TRUE (putFifo (home.getChildFile (".config/user-dirs.dirs")));

    // The "~" start keeps its settings in a config folder of the test's: none lands in the account's
    // own home.
    const auto configHome = root.getChildFile ("config").getFullPathName().toStdString();
    // "José À€" in Windows-1252, Latin-1 with the euro sign: JUCE reads its last two bytes as the end.
    const auto latin1Home = root.getFullPathName().toStdString() + "/Jos\xe9 \xc0\x80";
    ASSERT_EQ (::mkdir (latin1Home.c_str(), 0755), 0);

    struct Case
    {
        const char* what;
        std::vector<std::string> environment;
        std::string settingsFolder;
        juce::String line;
    };
    for (const auto& c :
         { Case { "HOME ~",
                  { "HOME=~", "XDG_CONFIG_HOME=" + configHome },
                  configHome + "/Tolva USB",
                  "Tolva USB: HOME \"~\" is not an absolute path; the home folder is " + juce::String (account->pw_dir)
                      + ", from the password database\n" },
           Case { "a FIFO at user-dirs.dirs", {}, home.getFullPathName().toStdString() + "/.config/Tolva USB", {} },
           Case { "a home in Latin-1", { "HOME=" + latin1Home }, latin1Home + "/.config/Tolva USB", {} } })
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (log().deleteFile());
        const auto settings = c.settingsFolder + "/Tolva USB.settings";
        ASSERT_TRUE (std::filesystem::create_directories (c.settingsFolder));
        std::ofstream (settings) << "<PROPERTIES><VALUE name=\"WindowPosition\" val=\"" << placed.toString()
                                 << "\"/></PROPERTIES>";

        // Byte for byte, whatever UTF-8 would make of them.
        juce::StringArray environment;
        for (const auto& entry : c.environment)
            environment.add (juce::String (juce::CharPointer_UTF8 (entry.data()),
                                           juce::CharPointer_UTF8 (entry.data() + entry.size())));

        auto& app = start ({}, environment);
        const auto window = waitForWindowAt (app, placed, windowBoundMs);
        ASSERT_NE (window, 0u) << "exit " << app.waitForExit (0).value_or (-1);
        app.interrupt();
        EXPECT_EQ (app.waitForExit (programExitTimeoutMs), std::optional<int> (0));

        std::ifstream saved (settings);
        EXPECT_NE (std::string (std::istreambuf_iterator<char> (saved), {}).find ("<VALUE name=\"MON\""), std::string::npos)
            << "nothing saved";
        EXPECT_EQ (log().loadFileAsString(), c.line);
    }
}
