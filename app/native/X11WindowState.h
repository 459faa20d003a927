// The states in which a window manager sizes a window itself: maximised (either way) and full screen.
// Not every window manager keeps a window's size limits in them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A set of them, as flags.
namespace SizingStates
{
    enum : int
    {
        maximisedVertically = 1,
        maximisedHorizontally = 2,
        fullScreen = 4
    };
}

// The sizing states the window manager last published for the peer's window; none without X.
int sizingStatesOf (juce::ComponentPeer& peer);

// Asks the window manager to take the peer's window out of these states.
void leaveSizingStates (juce::ComponentPeer& peer, int states);
