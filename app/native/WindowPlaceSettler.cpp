#include "WindowPlaceSettler.h"

#include <cstdlib>

WindowPlaceSettler::WindowPlaceSettler (juce::Point<int> w, double nowMs)
    : wanted (w),
      asked (w),
      startMs (nowMs),
      stillSinceMs (nowMs)
{}

WindowPlaceSettler::Action WindowPlaceSettler::look (juce::Point<int> place, bool managed, double nowMs)
{
    if (done || nowMs - startMs >= giveUpMs)
    {
        done = true;
        return Action::done;
    }

    if (seen != place)
    {
        seen = place;
        stillSinceMs = nowMs;
    }

    // A window manager passes the window through other places while it takes it in.
    if (! managed || nowMs - stillSinceMs < stillMs)
        return Action::wait;

    const auto off = wanted - place;
    const bool farOff = std::abs (off.x) > maximumOffset || std::abs (off.y) > maximumOffset;

    if (off.isOrigin() || farOff || moves == maximumMoves)
    {
        done = true;
        return Action::done;
    }

    // The first placing may be off in a way later requests are not; a request that still lands off
    // shows the shift the window manager adds to every request.
    asked = moves == 0 ? wanted : asked + off;
    ++moves;
    // The answer may leave the place as it was: it counts once it has held still from now on.
    stillSinceMs = nowMs;
    return Action::move;
}
