// The states in which a window manager sizes a window itself: maximised (either way) and full screen.
// Not every window manager keeps a window's size limits in them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

// Whether JUCE's bounds for the peer are the window's as the X server has them now. JUCE takes the bounds
// it asks for as the window's at once, and a window manager may refuse them without a word. When they
// differ, JUCE is made to read them again, and tells the component: false.
bool boundsAreCurrent (juce::ComponentPeer& peer);

// Calls back each time the window manager publishes new states for the component's present window, on
// the message thread, as JUCE reads the event that tells it. Construct on the message thread once JUCE's
// X connection is open; does nothing without one.
class SizingStatesWatch
{
public:
    SizingStatesWatch (juce::Component& window, std::function<void()> changed);
    ~SizingStatesWatch();

private:
    friend struct SizingStatesWatchTable;

    juce::Component& window;
    std::function<void()> changed;

    JUCE_DECLARE_NON_COPYABLE (SizingStatesWatch)
};
