// A window manager may put a window it has just taken in elsewhere than the window asked to be: some
// ignore or miscount static gravity when they first place a window (fvwm3, i3, Window Maker put it off
// by up to their frame), and Window Maker also shifts a window by its border at every later request.
// This decides, from what the window's place does once the window is shown, whether and where to ask
// again: once the window manager has taken the window in and the place has held still for a moment, a
// place a frame's width or less off the one wanted is asked for again, then with the shift seen taken
// off, a few times at most. A place further off is where the window manager or the user wanted the
// window, and stays. Pure logic: the caller reads the window's place and makes the moves.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

class WindowPlaceSettler
{
public:
    // `wanted`: where the window's own area (frame left out) is to stand, in root coordinates.
    WindowPlaceSettler (juce::Point<int> wanted, double nowMs);

    enum class Action
    {
        wait,   // look again later
        move,   // ask for `toAsk()`, then look again later
        done    // the window stands as wanted, or it is not for this to move: leave it where it is
    };

    // One look at the window: where it stands now and whether a window manager has taken it in (true
    // when there is none, as the X server then places it itself).
    Action look (juce::Point<int> place, bool managed, double nowMs);

    // The program itself asks for a place (bringing a size back, say): that one is wanted from now on.
    void moveTo (juce::Point<int> place) noexcept
    {
        if (place != wanted)
            wanted = asked = place;
    }

    // The system sizes the window itself: it stays where that puts it.
    void stop() noexcept { done = true; }

    // The place to ask the X server for after a move.
    juce::Point<int> toAsk() const noexcept { return asked; }
    bool isDone() const noexcept { return done; }

    // How long the place must hold still before it counts: far longer than a window manager takes to
    // answer a request, far shorter than anyone takes to grab a window that just appeared.
    static constexpr double stillMs = 150.0;
    // Past this, the window is left where it is, whatever happens.
    static constexpr double giveUpMs = 3000.0;
    static constexpr int maximumMoves = 3;
    // How far off, each way, a window manager may put a window by its frame or border.
    static constexpr int maximumOffset = 64;

private:
    juce::Point<int> wanted, asked;
    std::optional<juce::Point<int>> seen;
    double startMs, stillSinceMs;
    int moves = 0;
    bool done = false;
};
