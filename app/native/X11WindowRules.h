// JUCE tells the X server a window's size hints and place through Xlib functions it looks up once, at
// start-up, into a table of its own. Its habits fight a window manager: each move rewrites
// WM_NORMAL_HINTS with the position alone, so the limits vanish until the next write (a window manager
// that reads them then lets the user drag the window past them), and other writes drop the position, so
// a window manager that reads them then places the window where it likes (KDE's does); each move
// subtracts the frame from the position, which lands right only where the window manager already placed
// a frame around the window (a window JUCE has just created, at start-up or when it changes "always on
// top", lands a frame's width and height off, every time); and whenever it paints after a pause, JUCE
// asks again for the bounds the window has, which a window manager that shifts the window at every
// request (Window Maker) carries out a pixel off.
//
// For a registered component, this puts its own entries in that table: the hints always carry its
// position and the mark of a place the user chose (a window manager that reads hints without them
// places the window itself), its limits, ratio and static gravity (the window manager keeps the window's
// own area where it is asked to be and puts the frame around it), a move asks for JUCE's bounds as they
// are, and nothing is asked for bounds the window already has. Once each new native window is shown, a
// place the window manager put it a frame off is asked for again (see WindowPlaceSettler); then "always
// on top" is made to hold where the window manager ignores it (see X11KeepAbove).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowPlaceSettler.h"

#include <functional>
#include <optional>

// The limits a window manager enforces, in physical pixels.
struct WindowSizeHints
{
    juce::Point<int> minimumSize, maximumSize;
    juce::Point<int> minimumAspect, maximumAspect;   // width : height; 0 : 0 for none
};

class X11WindowRules : private juce::Timer
{
public:
    using HintsSource = std::function<WindowSizeHints (const juce::ComponentPeer&)>;

    // Registers the component: from now on every peer JUCE gives it follows these rules. Construct on
    // the message thread; opens JUCE's X connection if it is not open yet. Does nothing without X.
    X11WindowRules (juce::Component& window, HintsSource hints);
    ~X11WindowRules() override;

    // The component's native frame as the window manager reports it before the window is first shown
    // (_NET_REQUEST_FRAME_EXTENTS), waiting at most `timeoutMs`; nothing without such a window manager.
    std::optional<juce::BorderSize<int>> requestFrameSize (int timeoutMs) const;

    // Whether the native window last shown is still being brought to the place it was shown at (or the
    // place the program moved it to since).
    bool isSettling() const noexcept { return settler && ! settler->isDone(); }

private:
    friend struct X11WindowRulesTable;

    // The position the size hints carry: the one JUCE writes with a move, else the one last asked for.
    juce::Point<int> positionToTell (juce::Point<int> given, bool givenByJuce) const;

    // The native window JUCE has just shown for the first time: settle its place from here on.
    void shown (unsigned long nativeWindow);
    void timerCallback() override;
    void settle (juce::ComponentPeer& peer);
    void keepAbove();

    juce::Component& window;
    HintsSource hints;

    // The place last asked for the present peer (frame left out), in physical pixels.
    struct Place
    {
        int x, y;
        unsigned int width, height;
    };
    std::optional<Place> lastPlace;

    // The native window last shown, and how its place settles until it has.
    unsigned long shownWindow = 0;
    std::optional<WindowPlaceSettler> settler;
    // Keeping "always on top" where the window manager does not: the window this one last raised itself
    // over, and when.
    unsigned long raisedOver = 0;
    double raisedAtMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (X11WindowRules)
};
