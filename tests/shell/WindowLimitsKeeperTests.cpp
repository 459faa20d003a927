// The window's limits as the keeper judges, restores and publishes them.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include "OXVBorderBoundsConstrainer.h"
 #include "native/WindowLimitsKeeper.h"

namespace
{
    using Rect = juce::Rectangle<int>;
    using Size = juce::Point<int>;

    class WindowLimitsKeeperTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            constrainer.setFixedAspectRatio (320.0 / 290.0);
            constrainer.setSizeLimits (219, 198, 640, 580);
        }

        BorderBoundsConstrainer constrainer;
    };
}

TEST_F (WindowLimitsKeeperTest, BoundsBroughtBackKeepTheirPlaceWithTheFrameOnTop)
{
    struct Case
    {
        juce::BorderSize<int> frame;
        Rect bounds, previous, expected;
    };

    const Case cases[] = {
        // No frame: 1000 by 300 becomes 640 by 580 where it was.
        { {}, { 352, 239, 1000, 300 }, { 352, 239, 320, 290 }, { 352, 239, 640, 580 } },
        // Too small: 219 by 198.
        { {}, { 192, 94, 100, 100 }, { 192, 94, 640, 580 }, { 192, 94, 219, 198 } },
        // With a frame of 20 above and 2 elsewhere, the limits bind the content, which stays in place.
        { { 20, 2, 2, 2 }, { 100, 100, 1000, 300 }, { 100, 100, 320, 290 }, { 100, 100, 640, 580 } },
        // Off the ratio only: the content's 400 wide asks for 362.5 high, which JUCE rounds to the even 362.
        { { 20, 2, 2, 2 }, { 200, 150, 400, 300 }, { 100, 100, 320, 290 }, { 200, 150, 400, 362 } },
    };

    for (const auto& c : cases)
    {
        constrainer.frameBorder = c.frame;
        const auto result = WindowLimitsKeeper::bringBack (constrainer, c.bounds, c.previous, c.frame, { 0, 0, 1920, 1080 });
        EXPECT_EQ (result, c.expected) << c.bounds.toString() << " gave " << result.toString();
    }
}

namespace
{
    using Answer = WindowLimitsKeeper::Answers::Answer;
    constexpr int vertically = SizingStates::maximisedVertically, horizontally = SizingStates::maximisedHorizontally,
                  fullScreen = SizingStates::fullScreen;

    // One size the window is given, with the states the window manager publishes, and what the window does.
    struct Given
    {
        Size size;
        int states;
        Answer answer;
        int statesToLeave = 0;
    };

    void expectAnswers (std::initializer_list<Given> sequence, bool jucesFullScreen = false)
    {
        WindowLimitsKeeper::Answers answers;
        int index = 0;
        for (const auto& given : sequence)
        {
            const auto fits = given.size.x <= 640 && given.size.y <= 580 && given.size.x >= 219 && given.size.y >= 198;
            const auto step = answers.to (given.size, fits, given.states, jucesFullScreen);
            EXPECT_EQ (step.answer, given.answer) << "size " << index << ": " << given.size.toString();
            EXPECT_EQ (step.states, given.statesToLeave) << "size " << index << ": " << given.size.toString();
            ++index;
        }
    }
}

TEST (WindowLimitsKeeperAnswers, AStateIsLeftOnceEachTimeTheWindowIsPutInIt)
{
    // fluxbox maximises one way, then the other, publishing its states after the sizes, and takes the
    // window out of them one at a time; then the user maximises again.
    expectAnswers ({ { { 320, 756 }, vertically, Answer::leaveStates, vertically },
                     { { 1280, 758 }, vertically | horizontally, Answer::leaveStates, horizontally },
                     { { 1280, 758 }, vertically | horizontally, Answer::none },
                     { { 1278, 290 }, vertically | horizontally, Answer::none },
                     { { 320, 290 }, horizontally, Answer::none },
                     { { 1280, 758 }, vertically | horizontally, Answer::leaveStates, vertically | horizontally },
                     { { 1278, 290 }, horizontally, Answer::none },
                     { { 320, 290 }, 0, Answer::none } });

    // Out of one state and back in it before the window is out of the other: that one is left again.
    expectAnswers ({ { { 1280, 758 }, vertically | horizontally, Answer::leaveStates, vertically | horizontally },
                     { { 1278, 290 }, horizontally, Answer::none },
                     { { 1280, 758 }, vertically | horizontally, Answer::leaveStates, vertically } });

    // A window manager that keeps the window in full screen whatever it is asked is asked once.
    expectAnswers ({ { { 1280, 800 }, fullScreen, Answer::leaveStates, fullScreen },
                     { { 1280, 800 }, fullScreen, Answer::none },
                     { { 1024, 768 }, fullScreen, Answer::none } });
}

TEST (WindowLimitsKeeperAnswers, SizesThatComeWhileAStateIsLeftAreLeftAlone)
{
    // awesome takes the state off before it gives the size back; a later full screen is a new one.
    expectAnswers ({ { { 1280, 800 }, fullScreen, Answer::leaveStates, fullScreen },
                     { { 1280, 800 }, 0, Answer::none },
                     { { 320, 290 }, 0, Answer::none },
                     { { 1280, 800 }, fullScreen, Answer::leaveStates, fullScreen } });

    // JUCE's own full screen is left through JUCE, whether or not the window manager publishes it yet.
    expectAnswers ({ { { 1280, 763 }, 0, Answer::leaveStates } }, true);
}

TEST (WindowLimitsKeeperAnswers, ASizeOutsideTheLimitsIsAskedWithinThemOnce)
{
    // A tiling window manager gives the same size back, and later another, held as well.
    expectAnswers ({ { { 1020, 748 }, 0, Answer::bringWithin },
                     { { 1020, 748 }, 0, Answer::none },
                     { { 1020, 600 }, 0, Answer::bringWithin },
                     { { 1020, 600 }, 0, Answer::none },
                     { { 400, 362 }, 0, Answer::none },
                     { { 1020, 600 }, 0, Answer::bringWithin } });
}

TEST_F (WindowLimitsKeeperTest, HintsGiveTheLimitsInPhysicalPixelsAndTheRangeOfRatiosTheWindowKeeps)
{
    for (const double scale : { 1.0, 2.0 })
    {
        const auto hints = WindowLimitsKeeper::hintsFor (constrainer, scale);
        EXPECT_EQ (hints.minimumSize, (Size (219, 198).toDouble() * scale).roundToInt());
        EXPECT_EQ (hints.maximumSize, (Size (640, 580).toDouble() * scale).roundToInt());
    }

    const auto hints = WindowLimitsKeeper::hintsFor (constrainer, 1.0);
    const auto inRange = [&hints] (Size size)
    {
        return (juce::int64) size.x * hints.minimumAspect.y >= (juce::int64) size.y * hints.minimumAspect.x
               && (juce::int64) size.x * hints.maximumAspect.y <= (juce::int64) size.y * hints.maximumAspect.x;
    };

    // One rule: within the limits, a size fits exactly when the window manager is told it may have it.
    for (int height = 198; height <= 580; ++height)
        for (int width = 219; width <= 640; ++width)
            ASSERT_EQ (BorderBoundsConstrainer::fits (constrainer, { width, height }), inRange ({ width, height }))
                << width << " by " << height;

    // Without a ratio the hints carry none.
    constrainer.setFixedAspectRatio (0.0);
    EXPECT_EQ (WindowLimitsKeeper::hintsFor (constrainer, 1.0).minimumAspect, Size());
    EXPECT_EQ (WindowLimitsKeeper::hintsFor (constrainer, 1.0).maximumAspect, Size());
}
#endif
