// Where the X server puts a registered window that JUCE moves while it is being shown, and after.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestSupport.h"

#if JUCE_LINUX
 #include "native/X11Properties.h"
 #include "native/X11WindowRules.h"

namespace
{
    using Rect = juce::Rectangle<int>;

    // Where the X server has the window now, as "x y width height".
    juce::String onServer (juce::Component& window)
    {
        auto* display = juceDisplayIfOpen();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
        return rootBoundsOf (display, (::Window) window.getPeer()->getNativeHandle()).value_or (Rect()).toString();
    }

    class X11WindowRulesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Any size the window asks for is within these.
            rules = std::make_unique<X11WindowRules> (window, [] (const juce::ComponentPeer&)
                                                      { return WindowSizeHints { { 50, 50 }, { 800, 800 }, {}, {} }; });
            window.setBounds (shownAt);
            window.addToDesktop (0);
            window.setVisible (true);
        }

        void TearDown() override
        {
            window.removeFromDesktop();
            rules.reset();
        }

        const Rect shownAt { 120, 140, 200, 150 };
        juce::Component window;
        std::unique_ptr<X11WindowRules> rules;
    };
}

// JUCE asks again, at its first paint, for a place it read while a window manager took the window in
// (KDE's frame stands at the screen's corner then): while the place settles, the window stays where it
// was shown. A new size goes as asked, and so does every move after.
TEST_F (X11WindowRulesTest, MovesWhileTheWindowSettlesKeepThePlaceItWasShownAt)
{
    ASSERT_NE (juceDisplayIfOpen(), nullptr);
    ASSERT_TRUE (rules->isSettling());

    window.setTopLeftPosition (0, 0);
    EXPECT_EQ (onServer (window), shownAt.toString());

    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! rules->isSettling(); })) << "the place never settled";

    window.setTopLeftPosition (30, 40);
    EXPECT_EQ (onServer (window), shownAt.withPosition (30, 40).toString());
}

TEST_F (X11WindowRulesTest, ANewSizeGoesAsAskedWhileThePlaceSettles)
{
    ASSERT_NE (juceDisplayIfOpen(), nullptr);
    ASSERT_TRUE (rules->isSettling());

    window.setBounds (60, 70, 300, 250);
    EXPECT_EQ (onServer (window), Rect (60, 70, 300, 250).toString());
    EXPECT_FALSE (rules->isSettling());
}
#endif
