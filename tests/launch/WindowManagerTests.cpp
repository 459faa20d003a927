// The main window under a real window manager (openbox, which puts a frame around it and keeps a strip
// at the top of the screen out of the work area, as a panel would): it opens where a user can reach it,
// stays exactly in place while "Always on top" changes, and a drag of the frame's grip never takes it
// past its limits and ends at the largest size they allow. Under openbox, fluxbox, icewm, jwm, metacity,
// xfwm4, Window Maker and fvwm3 alike, the place and size the user left come back at every start; under
// those and i3 (which tiles the window), maximising and full screen leave the window within its limits,
// or the panel at its largest within a window held larger, drawn for the size the window has. "Always on
// top" keeps the window exactly in place and above other programs' windows whether the window manager
// keeps the state (openbox, Window Maker) or ignores it (fvwm3), and under Window Maker, which moves a
// window at every request, the window stays put while it runs.
#include "ProgramFixture.h"

#include <csignal>
#include <future>
#include <map>

#include <sys/wait.h>

namespace
{
    using namespace launch;
    using Rect = juce::Rectangle<int>;

    constexpr int workAreaTop = 30;

    juce::Point<int> sizeOf (const Rect& bounds)
    {
        return { bounds.getWidth(), bounds.getHeight() };
    }

    // The place and size in a stored window state.
    Rect storedBounds (const juce::File& home)
    {
        auto tokens = juce::StringArray::fromTokens (storedWindowPosition (home).value_or (""), false);
        tokens.removeString ("fs");
        return { tokens[0].getIntValue(), tokens[1].getIntValue(), tokens[2].getIntValue(), tokens[3].getIntValue() };
    }

    juce::Point<int> storedSize (const juce::File& home)
    {
        return sizeOf (storedBounds (home));
    }

    class WindowManagerTest : public ProgramTest
    {
    protected:
        void SetUp() override
        {
            ProgramTest::SetUp();
            windowManager = std::make_unique<WindowManager> (server.name(), root.getChildFile ("wm"), workAreaTop, kind());
            ASSERT_TRUE (windowManager->isRunning()) << "the window manager did not start";
        }

        virtual WindowManagerKind kind() const { return WindowManagerKind::openbox; }

        void TearDown() override
        {
            ProgramTest::TearDown();
            windowManager.reset();
        }

        // The program's main window once it is shown and drawn, wherever it is.
        WindowId waitForMainWindow (AppProcess& app)
        {
            WindowId found = 0;
            pollUntil (
                [&]
                {
                const auto windows = display.findWindows (mainWindowTitle, app.pid());
                found = windows.size() == 1 ? windows.front() : 0;
                return (found != 0 && display.isManaged (found)) || ! app.isRunning();
                },
                programStartTimeoutMs);

            // Drawn once, whatever its size: JUCE puts its own bounds back at its first paint, so a test
            // moves or resizes the window only after it.
            return found != 0 && pollUntil ([&] { return drawnForItsSize (found); }, programStartTimeoutMs) ? found : 0;
        }

        Rect screen() const { return display.screenBounds(); }

        // The program's one main window on a display of the test's own, once the window manager has
        // taken it in; 0 if none.
        WindowId managedWindowOn (Display& screen, AppProcess& app)
        {
            WindowId window = 0;
            const auto found = pollUntil (
                [&]
                {
                const auto windows = screen.findWindows (mainWindowTitle, app.pid());
                window = windows.size() == 1 ? windows.front() : 0;
                return window != 0 && screen.isManaged (window);
                },
                programStartTimeoutMs);
            return found ? window : 0;
        }

        // Where the panel lies in the window: all of it when its size keeps the limits, else (a window
        // manager holds it larger) the largest size within them, centred; nothing for any other size.
        static std::optional<Rect> panelIn (Rect window)
        {
            const auto whole = window.withZeroOrigin();
            if (keepsTheLimits (sizeOf (window)))
                return whole;
            if (window.getWidth() >= 640 && window.getHeight() >= 580)
                return whole.withSizeKeepingCentre (640, 580);
            return std::nullopt;
        }

        // The panel is drawn for the size the window has: its far corner shows the panel, not bare light
        // grey, and the light plate of the sample-rate buttons lies where the panel's size puts it, with
        // the dark panel on both sides of it.
        bool drawnForItsSize (WindowId window)
        {
            const auto panel = panelIn (boundsOf (window));
            if (! panel)
                return false;

            const auto areaHeight = (float) (panel->getHeight() - menuBarHeight);
            // A pixel that cannot be read is neither dark nor light.
            const auto brightness = [&] (juce::Point<int> at)
            {
                const auto colour = display.pixelAt (window, at);
                return colour ? colour->getBrightness() : 0.6f;
            };
            const auto onPanel = [&] (float fx, float fy)
            {
                return brightness (panel->getPosition()
                                   + juce::Point<int> ((int) (fx * (float) panel->getWidth()),
                                                       menuBarHeight + (int) (fy * areaHeight)));
            };

            return brightness (sizeOf (boundsOf (window)) - juce::Point<int> (3, 3)) < 0.5f
                   && onPanel (0.70f, 0.375f) < 0.5f && onPanel (0.933f, 0.375f) > 0.7f && onPanel (0.975f, 0.375f) < 0.5f;
        }

        // A window manager may show the window elsewhere first, and the program then asks again: it ends
        // exactly there.
        ::testing::AssertionResult comesToRestAt (WindowId window, Rect expected)
        {
            if (pollWithNudges (
                    display, window, [&] { return boundsOf (window) == expected; }, programStartTimeoutMs / 3))
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure()
                   << "the window is at " << boundsOf (window).toString() << ", not at " << expected.toString();
        }

        std::unique_ptr<WindowManager> windowManager;
    };

    //==============================================================================
    struct PlacementCase
    {
        const char* name;
        const char* stored;
        // Where the window's own area must be, given the screen and the frame.
        Rect (*expected) (Rect screen, juce::BorderSize<int> frame);
    };

    void PrintTo (const PlacementCase& c, std::ostream* os)
    {
        *os << c.name << " (stored \"" << c.stored << "\")";
    }

    class StoredPlacement : public WindowManagerTest,
                            public ::testing::WithParamInterface<PlacementCase>
    {};
}

TEST_P (StoredPlacement, OpensWithinTheWorkAreaAndExactlyAsStoredWhenItFits)
{
    ASSERT_TRUE (writeWindowPosition (home, GetParam().stored));
    auto& app = start();
    const auto window = waitForMainWindow (app);
    ASSERT_NE (window, 0u);

    const auto frame = *display.frameExtents (window);
    const auto expected = GetParam().expected (screen(), frame);
    EXPECT_EQ (boundsOf (window), expected);
    // Frame and all, inside the work area: the strip at the top stays free.
    EXPECT_TRUE (screen().withTrimmedTop (workAreaTop).contains (frame.addedTo (boundsOf (window))))
        << frame.addedTo (boundsOf (window)).toString();

    closeAndExpectExit (app, window);
}

INSTANTIATE_TEST_SUITE_P (
    Stored, StoredPlacement,
    ::testing::Values (PlacementCase { "entirelyOnScreen", "100 50 320 290 frame 20 1 5 1",
                                       [] (Rect, juce::BorderSize<int>) { return Rect (100, 50, 320, 290); } },
                       PlacementCase { "mostlyLeftOfTheScreen", "-310 100 320 290",
                                       [] (Rect, juce::BorderSize<int> f) { return Rect (f.getLeft(), 100, 320, 290); } },
                       PlacementCase { "belowAndRightOfASmallerScreen", "3000 2000 320 290",
                                       [] (Rect s, juce::BorderSize<int> f) {
    return Rect (s.getRight() - f.getRight() - 320, s.getBottom() - f.getBottom() - 290, 320, 290);
                                      } },
                       PlacementCase { "titleBarUnderThePanel", "0 0 320 290",
                                       [] (Rect, juce::BorderSize<int> f) {
    return Rect (f.getLeft(), workAreaTop + f.getTop(), 320, 290);
                                      } },
    PlacementCase { "quitWhileMaximised", "0 19 640 580 frame 20 1 5 1",
                    [] (Rect, juce::BorderSize<int> f) { return Rect (f.getLeft(), workAreaTop + f.getTop(), 640, 580); } }),
    [] (const auto& info) { return std::string (info.param.name); });

// Quit in full screen at the top left of a 1280 by 800 screen, where openbox would rather centre a window
// it places itself: the window opens where the program puts it, its frame just inside the screen.
TEST_F (WindowManagerTest, WindowStoredAtTheScreensCornerOpensThere)
{
    PrivateXServer wide (1280, 800);
    ASSERT_TRUE (wide.isRunning());
    WindowManager manager (wide.name(), root.getChildFile ("wm-wide"));
    ASSERT_TRUE (manager.isRunning());
    Display screen (wide.name());

    ASSERT_TRUE (writeWindowPosition (home, "0 0 640 580 frame 20 1 5 1"));
    auto& app = start ({}, { "DISPLAY=" + wide.name() });

    // Drawn once: JUCE's first paint asks for its bounds again.
    const auto window = managedWindowOn (screen, app);
    ASSERT_NE (window, 0u);
    ASSERT_TRUE (waitUntilDrawn (screen, window));

    const auto frame = screen.frameExtents (window).value_or (juce::BorderSize<int>());
    EXPECT_EQ (*screen.boundsOf (window), Rect (frame.getLeft(), frame.getTop(), 640, 580));

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (programExitTimeoutMs), std::optional<int> (0));
}

// Stored at the bottom right of a 3840 by 2160 desktop at scale 1, opened after the scale went to 2:
// the desktop is 1920 by 1080 now, and the window comes back onto it, twice the size in pixels.
TEST_F (WindowManagerTest, WindowStoredBeforeTheDesktopScaleDoubledOpensOnScreen)
{
    PrivateXServer large (3840, 2160);
    ASSERT_TRUE (large.isRunning());
    DesktopScale scale (large.name(), root.getChildFile ("xsettings"), 2);
    ASSERT_TRUE (scale.isRunning()) << "xsettingsd did not start";
    WindowManager manager (large.name(), root.getChildFile ("wm-large"));
    ASSERT_TRUE (manager.isRunning());
    Display screen (large.name());

    ASSERT_TRUE (writeWindowPosition (home, "3521 1607 320 290 frame 20 1 5 1"));
    auto& app = start ({}, { "DISPLAY=" + large.name() });

    const auto window = managedWindowOn (screen, app);
    ASSERT_NE (window, 0u);

    const auto bounds = *screen.boundsOf (window);
    EXPECT_EQ (bounds.getWidth(), 640);
    EXPECT_EQ (bounds.getHeight(), 580);
    EXPECT_TRUE (screen.screenBounds().contains (screen.frameExtents (window)->addedTo (bounds))) << bounds.toString();

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (programExitTimeoutMs), std::optional<int> (0));
}

namespace
{
    // Ended, or ended and waiting for its parent to reap it.
    bool hasGone (pid_t pid)
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        return stat.isEmpty() || stat.fromLastOccurrenceOf (") ", false, false).startsWithChar ('Z');
    }
}

// A window manager caught in its own SIGTERM handler (fluxbox, when the signal lands inside Xlib) never
// ends by it. The stand-in ignores it, as does the program it started: stopping it ends both in time,
// and the test goes on.
TEST (WindowManagerStop, OneThatIgnoresTheEndSignalIsKilledWithWhatItStarted)
{
    const juce::TemporaryFile pidFile;
    auto standIn = spawnQuietly ({ "sh", "-c", "trap '' TERM; sleep 60 & echo $! > \"$0\"; wait",
                                   pidFile.getFile().getFullPathName().toStdString() },
                                 {});
    ASSERT_GT (standIn, 0);
    const auto leader = standIn;
    pid_t started = 0;
    ASSERT_TRUE (pollUntil ([&] { return (started = pidFile.getFile().loadFileAsString().getIntValue()) > 0; }, 5000));

    auto stopping = std::async (std::launch::async, [&standIn] { stopProcess (standIn, SIGTERM); });
    const bool returned = stopping.wait_for (std::chrono::milliseconds (3 * endTimeoutMs)) == std::future_status::ready;
    const bool reaped = ::waitpid (leader, nullptr, WNOHANG) < 0;
    const bool startedGone = pollUntil ([&] { return hasGone (started); }, endTimeoutMs);

    // Whatever is left goes now (its group lives on while a member does), so that the stop returns.
    if (! reaped || ! startedGone)
        ::kill (-leader, SIGKILL);

    EXPECT_TRUE (returned) << "the stop still waits after " << 3 * endTimeoutMs << " ms";
    EXPECT_TRUE (reaped) << "the stand-in was not reaped";
    EXPECT_TRUE (startedGone) << "what it started still runs";
}

namespace
{
    class WindowMakerTest : public WindowManagerTest
    {
    protected:
        WindowManagerKind kind() const override { return WindowManagerKind::wmaker; }
    };
}

// Three seconds after it last painted, JUCE lets the window's image go, and when it paints again it asks
// for the bounds the window has. Window Maker moves a window a pixel at every request: the window stays
// where it is all the same.
TEST_F (WindowMakerTest, TheWindowStaysInPlaceWhenThePanelPaintsAgainAfterAPause)
{
    auto& app = start();
    const auto window = waitForMainWindow (app);
    ASSERT_NE (window, 0u);
    const auto placed = centredDefaultBounds();
    ASSERT_TRUE (comesToRestAt (window, placed));

    juce::Thread::sleep (3500);
    display.click (window, micButtonCentre);
    ASSERT_TRUE (pollWithNudges (
        display, window,
        [&] { return looksSelected (display.pixelAt (window, micButtonCentre).value_or (juce::Colour())); },
        programStartTimeoutMs))
        << "\"Mic\" was not drawn selected";

    EXPECT_FALSE (pollUntil ([&] { return boundsOf (window) != placed; }, 1000))
        << "moved to " << boundsOf (window).toString();
    closeAndExpectExit (app, window);
}

// The user drags the frame's bottom right grip to the far corner of the screen. Each size the window
// passes through and each set of hints the window manager reads keeps the limits and the ratio; the
// drag ends at the largest size they allow, which stays once the button is released.
TEST_F (WindowManagerTest, DraggingTheGripKeepsTheLimitsAndEndsAtTheLargestSize)
{
    ASSERT_TRUE (writeWindowPosition (home, "40 60 320 290"));
    auto& app = start();
    const auto window = waitForMainWindow (app);
    ASSERT_NE (window, 0u);

    const auto outer = display.frameExtents (window)->addedTo (boundsOf (window));
    const juce::Point<int> grip (outer.getRight() - 3, outer.getBottom() - 2);
    const juce::Point<int> corner (screen().getRight() - 1, screen().getBottom() - 1);

    std::vector<juce::Point<int>> path;
    for (int step = 0; step <= 10; ++step)
        path.push_back (grip + (corner - grip) * step / 10);

    display.watchWindow (window);
    std::vector<Display::WindowChange> during;
    display.pointerDrag (path,
                         [&]
                         {
        for (auto& change : display.takeChanges())
            during.push_back (change);
    });

    for (auto& change : display.takeChanges())
        during.push_back (change);
    ASSERT_FALSE (during.empty());

    for (const auto& change : during)
    {
        if (change.size)
        {
            EXPECT_TRUE (keepsTheLimits (*change.size)) << change.size->toString();
        }
        if (change.hints)
        {
            EXPECT_TRUE (change.hints->position);
            EXPECT_EQ (change.hints->minimumSize, juce::Point<int> (219, 198));
            EXPECT_EQ (change.hints->maximumSize, juce::Point<int> (640, 580));
            EXPECT_TRUE (isTheRatioRange (*change.hints));
        }
    }

    EXPECT_EQ (boundsOf (window), Rect (40, 60, 640, 580));

    // Released: whatever the program does next leaves the size as it is.
    pollUntil ([] { return false; }, 1000);
    for (const auto& change : display.takeChanges())
        EXPECT_EQ (change.size.value_or (juce::Point<int> (640, 580)), juce::Point<int> (640, 580));
    EXPECT_EQ (boundsOf (window), Rect (40, 60, 640, 580));

    closeAndExpectExit (app, window);
}

//==============================================================================
namespace launch
{
    void PrintTo (WindowManagerKind kind, std::ostream* os)
    {
        const char* names[] = { "openbox", "fluxbox", "icewm", "jwm", "metacity", "xfwm4", "i3", "wmaker", "fvwm3" };
        *os << names[(int) kind];
    }
}

namespace
{
    // A tiling window manager gives the window a size of its own, whatever the window or anyone asks.
    bool tiles (WindowManagerKind kind)
    {
        return kind == WindowManagerKind::i3;
    }

    // Window managers that maximise a window or fill the screen with it past its limits, and take it out
    // of that state when asked, giving back the size it had before.
    bool letsGoOfTheState (WindowManagerKind kind)
    {
        return kind == WindowManagerKind::fluxbox || kind == WindowManagerKind::icewm;
    }

    class EveryWindowManager : public WindowManagerTest,
                               public ::testing::WithParamInterface<WindowManagerKind>
    {
    protected:
        WindowManagerKind kind() const override { return GetParam(); }

        bool keepsTheLimitsDrawnAllOver (WindowId window)
        {
            return keepsTheLimits (sizeOf (boundsOf (window))) && drawnForItsSize (window);
        }

        // Polls until the condition holds for the sizes the watched window took so far, and its size
        // has not changed for `quietMs`: a window that kept resizing itself never gets there. The
        // quiet counts from the last change seen, so a slow machine only makes the wait longer.
        // `eachRound` runs first at every round. Nothing else is sent to the program meanwhile: it
        // follows the window manager on its own.
        ::testing::AssertionResult settles (WindowId window,
                                            const std::function<bool (const std::vector<juce::Point<int>>&)>& condition,
                                            const std::function<void()>& eachRound = {}, int quietMs = 500)
        {
            std::vector<juce::Point<int>> taken;
            statesLeft.clear();
            auto lastChange = std::chrono::steady_clock::now();

            const auto settled = pollUntil (
                [&]
                {
                if (eachRound)
                    eachRound();
                for (const auto& change : display.takeChanges())
                {
                    if (change.size)
                    {
                        taken.push_back (*change.size);
                        lastChange = std::chrono::steady_clock::now();
                    }
                    for (const auto& state : change.statesLeft)
                        ++statesLeft[state];
                }
                const auto quiet = std::chrono::steady_clock::now() - lastChange >= std::chrono::milliseconds (quietMs);
                return quiet && condition (taken);
                },
                programStartTimeoutMs);

            if (settled)
                return ::testing::AssertionSuccess();

            // The last few sizes tell what happened; a window that kept resizing took hundreds.
            constexpr size_t shown = 6;
            juce::String sizes;
            for (auto size = taken.size() > shown ? taken.end() - shown : taken.begin(); size != taken.end(); ++size)
                sizes << size->toString() << "; ";
            return ::testing::AssertionFailure() << "the window at " << boundsOf (window).toString() << " after "
                                                 << taken.size() << " sizes, ending " << sizes;
        }

        // How many times the program asked the window manager to take the window out of each state during
        // the last wait for it to settle.
        std::map<juce::String, int> statesLeft;
    };
}

// A first start opens centred. Another program moves the window and gives it a size off the ratio: the
// window keeps the place and takes a size within the ratio there. Start after start, quit by the close
// button or by a signal, the window comes back exactly where the window manager had it, and that is what
// is stored.
TEST_P (EveryWindowManager, ThePlaceAndSizeTheUserLeftComeBackAtEveryStart)
{
    if (tiles (GetParam()))
        GTEST_SKIP() << "the window manager decides the window's size";

    auto* app = &start();
    auto window = waitForMainWindow (*app);
    ASSERT_NE (window, 0u);
    EXPECT_TRUE (comesToRestAt (window, centredDefaultBounds()));

    // As the window first appears, the program puts its size back once more, whatever came meanwhile:
    // the user then resizes again.
    display.watchWindow (window);
    const juce::Point<int> first (320, 290);
    ASSERT_TRUE (settles (
        window, [&] (const auto&) { return sizeOf (boundsOf (window)) != first && keepsTheLimitsDrawnAllOver (window); },
        [&]
        {
        if (sizeOf (boundsOf (window)) == first)
            display.moveAndResize (window, { 200, 150, 400, 300 });
        }));
    // Brought within the ratio where the window manager put it (Window Maker puts a window a pixel off
    // the place asked at every request), not about its old centre.
    const auto offBy = boundsOf (window).getPosition() - juce::Point<int> (200, 150);
    EXPECT_TRUE (std::abs (offBy.x) <= 1 && std::abs (offBy.y) <= 1) << boundsOf (window).toString();

    const auto left = boundsOf (window);
    ASSERT_TRUE (keepsTheLimits (sizeOf (left))) << left.toString();
    ASSERT_NE (sizeOf (left), first);
    closeAndExpectExit (*app, window);
    EXPECT_EQ (storedBounds (home), left);

    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE ("start " + juce::String (run));
        app = &start();
        window = waitForMainWindow (*app);
        ASSERT_NE (window, 0u);
        EXPECT_TRUE (comesToRestAt (window, left));

        if (run == 1)
        {
            app->sendSignal (SIGTERM);
            EXPECT_EQ (app->waitForExit (programExitTimeoutMs), std::optional<int> (0));
        }
        else
        {
            closeAndExpectExit (*app, window);
        }

        EXPECT_EQ (storedBounds (home), left);
    }
}

// The smallest size is as near the ratio as whole pixels allow, not at it: no window manager takes it
// below the minimum, start after start.
TEST_P (EveryWindowManager, TheSmallestSizeComesBackAsItIs)
{
    if (tiles (GetParam()))
        GTEST_SKIP() << "the window manager decides the window's size";

    ASSERT_TRUE (writeWindowPosition (home, "100 100 219 198"));

    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE ("start " + juce::String (run));
        auto& app = start();
        const auto window = waitForMainWindow (app);
        ASSERT_NE (window, 0u);
        EXPECT_EQ (sizeOf (boundsOf (window)), juce::Point<int> (219, 198));
        closeAndExpectExit (app, window);
        EXPECT_EQ (storedSize (home), juce::Point<int> (219, 198));
    }
}

// Some window managers maximise or fill the screen past a window's limits, some hold a window at any
// size they like. Maximise and full screen, each asked twice, the second time once the window has been
// still long enough for JUCE to drop its image (and ask for its bounds again at its next paint): every
// time the window ends within its limits, or with the panel centred at its largest where the window
// manager holds it larger, drawn for the size it has; a window manager that lets go of the state gives
// the window back the size it had. What is stored at quit is where the panel was.
TEST_P (EveryWindowManager, MaximisedOrFullScreenTheWindowKeepsItsLimits)
{
    auto& app = start();
    const auto window = waitForMainWindow (app);
    ASSERT_NE (window, 0u);
    display.watchWindow (window);

    struct Step
    {
        const char* name;
        bool fullScreen, again;
    };
    for (const auto& step : { Step { "maximise", false, false }, Step { "maximise again", false, true },
                              Step { "full screen", true, false }, Step { "full screen again", true, true } })
    {
        SCOPED_TRACE (step.name);
        if (step.again)
        {
            ASSERT_TRUE (settles (
                window, [] (const auto&) { return true; }, {}, 3500));
        }

        const auto before = boundsOf (window);
        const bool inStateBefore = display.isMaximisedOrFullScreen (window);
        const auto asked = std::chrono::steady_clock::now();
        step.fullScreen ? display.requestFullScreen (window, true) : display.requestMaximised (window, true);

        // The window manager acts (or, after a while, has let the request pass), then the window answers.
        ASSERT_TRUE (settles (window,
                              [&] (const auto& taken)
                              {
            const auto acted = ! taken.empty() || display.isMaximisedOrFullScreen (window) != inStateBefore
                               || std::chrono::steady_clock::now() - asked > std::chrono::milliseconds (1500);
            return acted && drawnForItsSize (window);
        }));

        // The window asks to leave a state once each time it is put in one, if at all.
        for (const auto& [state, requests] : statesLeft)
            EXPECT_LE (requests, 1) << state;
        if (letsGoOfTheState (GetParam()))
        {
            EXPECT_FALSE (statesLeft.empty());
            EXPECT_EQ (sizeOf (boundsOf (window)), sizeOf (before));
            EXPECT_FALSE (display.isMaximisedOrFullScreen (window));
        }
    }

    const auto panel = *panelIn (boundsOf (window)) + boundsOf (window).getPosition();
    closeAndExpectExit (app, window);
    EXPECT_EQ (storedWindowPosition (home).value_or ("").upToFirstOccurrenceOf (" frame", false, false), panel.toString());
    EXPECT_TRUE (screen().contains (panel)) << panel.toString();
}

namespace
{
    class AlwaysOnTopUnder : public EveryWindowManager
    {};
}

// JUCE makes a new native window each time "Always on top" changes. On, then off: the program lives on,
// and each new window comes to rest exactly where the last one was. Another program opens a
// window over the middle of the panel and the user brings that window forward again: while the panel is
// on top, it comes back over it each time; otherwise the other window stays over it.
TEST_P (AlwaysOnTopUnder, EachChangeKeepsThePlaceAndOnTopTheWindowStaysAboveOthers)
{
    auto& app = start();
    auto window = waitForMainWindow (app);
    ASSERT_NE (window, 0u);
    const auto placed = centredDefaultBounds();
    ASSERT_TRUE (comesToRestAt (window, placed));

    // The panel is dark there, the other window white.
    const auto middle = placed.getCentre();
    const auto shown = [&] { return display.pixelOnScreen (middle).value_or (juce::Colour()); };
    const auto panelShows = [&] { return shown().getBrightness() < 0.5f; };
    const auto otherShows = [&] { return shown() == juce::Colours::white; };

    for (int toggle = 1; toggle <= 2; ++toggle)
    {
        SCOPED_TRACE ("toggle " + juce::String (toggle));
        const bool above = toggle % 2 == 1;
        const auto previous = window;

        ASSERT_TRUE (pickFromMenu (app, window, fileMenuCentre, alwaysOnTopItem));
        ASSERT_TRUE (pollUntil (
            [&]
            {
            const auto windows = display.findWindows (mainWindowTitle, app.pid());
            window = windows.size() == 1 ? windows.front() : 0;
            return window != 0 && window != previous && display.isManaged (window)
                   && display.windowsOf (app.pid()).size() == 1;
            },
            programStartTimeoutMs))
            << "running: " << app.isRunning() << ", windows: " << display.windowsOf (app.pid()).size();
        EXPECT_TRUE (comesToRestAt (window, placed));

        const auto other = display.openFocusedWindow (placed.withSizeKeepingCentre (120, 120));

        if (above)
        {
            for (int activation = 1; activation <= 2; ++activation)
            {
                if (activation == 2)
                    display.raise (other);

                EXPECT_TRUE (pollWithNudges (display, window, panelShows, programStartTimeoutMs / 3))
                    << "activation " << activation << ": the middle of the panel shows " << shown().toDisplayString (false);
            }
        }
        else
        {
            // Brought forward until nothing else the program did on the way puts the panel over it; then
            // it stays there.
            EXPECT_TRUE (pollWithNudges (
                display, window,
                [&]
                {
                display.raise (other);
                return otherShows();
                },
                programStartTimeoutMs / 3));
            juce::Thread::sleep (300);
            EXPECT_TRUE (otherShows()) << "the middle of the panel shows " << shown().toDisplayString (false);
        }

        display.closeWindow (other);
    }

    closeAndExpectExit (app, window);
    EXPECT_EQ (storedBounds (home), placed);
}

// One that keeps the state, one that keeps it but moves each new window, one that ignores it.
INSTANTIATE_TEST_SUITE_P (WindowManagers, AlwaysOnTopUnder,
                          ::testing::Values (WindowManagerKind::openbox, WindowManagerKind::wmaker, WindowManagerKind::fvwm3),
                          [] (const auto& info)
                          {
    std::ostringstream name;
    PrintTo (info.param, &name);
    return name.str();
});

INSTANTIATE_TEST_SUITE_P (WindowManagers, EveryWindowManager,
                          ::testing::Values (WindowManagerKind::openbox, WindowManagerKind::fluxbox,
                                             WindowManagerKind::icewm, WindowManagerKind::jwm, WindowManagerKind::metacity,
                                             WindowManagerKind::xfwm4, WindowManagerKind::i3, WindowManagerKind::wmaker,
                                             WindowManagerKind::fvwm3),
                          [] (const auto& info)
                          {
    std::ostringstream name;
    PrintTo (info.param, &name);
    return name.str();
});
