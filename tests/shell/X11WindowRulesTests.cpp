// Where the X server puts a registered window that the program moves while it is being shown.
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
        return rootGeometryOf (display, (::Window) window.getPeer()->getNativeHandle()).value_or (Rect()).toString();
    }

    class X11WindowRulesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Any size the window asks for is within these.
            rules = std::make_unique<X11WindowRules> (window,
                                                      [] (const juce::ComponentPeer&) {
                return WindowSizeHints { { 50, 50 }, { 800, 800 }, {}, {} };
            });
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

// The program moves its window a little while the place it was shown at still settles (JUCE does so when
// it brings a size back): the window goes there and stays, once the place has settled.
TEST_F (X11WindowRulesTest, AMoveOfTheProgramsOwnWhileThePlaceSettlesStays)
{
    ASSERT_NE (juceDisplayIfOpen(), nullptr);
    ASSERT_TRUE (rules->isSettling());

    const auto moved = shownAt.translated (20, 10);
    window.setTopLeftPosition (moved.getPosition());
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! rules->isSettling(); })) << "the place never settled";
    EXPECT_EQ (onServer (window), moved.toString());
}
#endif
