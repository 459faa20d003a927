// How a window just shown is brought to its place, against window managers as they behave: looked at
// every 20 ms on a clock the test drives, with the window standing where each would put it.
#include <gtest/gtest.h>

#include "native/WindowPlaceSettler.h"

#include <functional>
#include <limits>
#include <vector>

namespace
{
    using Point = juce::Point<int>;

    const Point wanted (480, 255);

    // Where a window manager has the window at a moment, given the places asked for so far.
    using Manager = std::function<Point (double nowMs, const std::vector<Point>& asked)>;

    struct Settled
    {
        std::vector<Point> asked;
        Point place;
        double doneAtMs;
    };

    Settled settle (const Manager& manager, double takenInAtMs = 0.0)
    {
        WindowPlaceSettler settler (wanted, 0.0);
        std::vector<Point> asked;
        double now = 0.0;

        // Bounded: a settler that never ends shows as one that ended too late.
        for (; now <= 60000.0; now += 20.0)
        {
            const auto place = manager (now, asked);
            const auto action = settler.look (place, now >= takenInAtMs, now);

            if (action == WindowPlaceSettler::Action::move)
                asked.push_back (settler.toAsk());
            else if (action == WindowPlaceSettler::Action::done)
                return { asked, place, now };
        }

        return { asked, manager (now, asked), std::numeric_limits<double>::infinity() };
    }

    // The last place asked for, or the one the window was shown at.
    Point lastAsked (const std::vector<Point>& asked)
    {
        return asked.empty() ? wanted : asked.back();
    }

    struct Case
    {
        const char* name;
        Manager manager;
        std::vector<Point> expectedAsked;
        Point expectedPlace;
    };

    void PrintTo (const Case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class WindowPlaceSettlerCases : public ::testing::TestWithParam<Case>
    {};
}

TEST_P (WindowPlaceSettlerCases, AsksAgainOnlyForAPlaceAFrameOffAndTakesTheShiftOff)
{
    const auto& c = GetParam();
    const auto settled = settle (c.manager);

    EXPECT_EQ (settled.asked, c.expectedAsked);
    EXPECT_EQ (settled.place, c.expectedPlace);
    // It ends once the place has held still, long before it would give up.
    EXPECT_GE (settled.doneAtMs, WindowPlaceSettler::stillMs);
    EXPECT_LT (settled.doneAtMs, 1000.0);
}

INSTANTIATE_TEST_SUITE_P (
    WindowManagers, WindowPlaceSettlerCases,
    ::testing::Values (
        // openbox and most others: the window stands where it asked to.
        Case { "placedAsAsked", [] (double, const auto& asked) { return lastAsked (asked); }, {}, wanted },
        // fvwm3 and i3 put it off when they take it in, and where asked afterwards.
        Case { "offWhenTakenIn",
               [] (double, const auto& asked) { return asked.empty() ? wanted + Point (0, 9) : asked.back(); },
               { wanted },
               wanted },
        // Window Maker puts it off when it takes it in, and a pixel off at every request after.
        Case { "shiftedAtEveryRequest",
               [] (double, const auto& asked)
               { return asked.empty() ? wanted + Point (1, 24) : asked.back() + Point (1, 1); },
               { wanted, wanted - Point (1, 1) },
               wanted },
        // KDE's frame stands at the screen's corner for a moment, then where asked.
        Case { "passedThroughTheCorner",
               [] (double now, const auto& asked) { return now < 100.0 ? Point (0, (int) now % 41) : lastAsked (asked); },
               {},
               wanted },
        // Moved far by the user or another program, or placed by the window manager's own rule: it stays.
        Case { "placedFarOff", [] (double, const auto&) { return wanted + Point (-280, 65); }, {}, wanted + Point (-280, 65) },
        // A window manager that keeps it a little off whatever it asks: a few requests, then it stays.
        Case { "keptOff",
               [] (double, const auto&) { return wanted + Point (2, 18); },
               { wanted, wanted - Point (2, 18), wanted - Point (4, 36) },
               wanted + Point (2, 18) }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (WindowPlaceSettler, WaitsForTheWindowManagerToTakeTheWindowIn)
{
    const auto offUntilTakenIn = [] (double, const auto& asked)
    { return asked.empty() ? wanted + Point (0, 9) : asked.back(); };

    // Held still but not taken in yet: nothing is asked before.
    const auto settled = settle (offUntilTakenIn, 1000.0);
    EXPECT_EQ (settled.asked, std::vector<Point> { wanted });
    EXPECT_GE (settled.doneAtMs, 1000.0 + WindowPlaceSettler::stillMs);

    // Never taken in: left where it is in the end.
    const auto never = settle (offUntilTakenIn, std::numeric_limits<double>::infinity());
    EXPECT_TRUE (never.asked.empty());
    EXPECT_EQ (never.doneAtMs, WindowPlaceSettler::giveUpMs);
}

TEST (WindowPlaceSettler, StoppedItAsksNothingMore)
{
    WindowPlaceSettler settler (wanted, 0.0);
    EXPECT_EQ (settler.look (wanted + Point (0, 9), true, 0.0), WindowPlaceSettler::Action::wait);
    settler.stop();
    EXPECT_TRUE (settler.isDone());
    EXPECT_EQ (settler.look (wanted + Point (0, 9), true, 1000.0), WindowPlaceSettler::Action::done);
}
