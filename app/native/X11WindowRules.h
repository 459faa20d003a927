// JUCE tells the X server a window's size hints and place through Xlib functions it looks up once, at
// start-up, into a table of its own. Its habits fight a window manager: each move rewrites
// WM_NORMAL_HINTS with the position alone, so the limits vanish until the next write (a window manager
// that reads them then lets the user drag the window past them), and other writes drop the position, so
// a window manager that reads them then places the window where it likes; each move subtracts the frame
// from the position, which lands right only where the window manager already placed a frame around the
// window (a window JUCE has just created, at start-up or when it changes "always on top", lands a
// frame's width and height off, every time); and once a new window is shown, JUCE takes up the places a
// window manager passes it through while it frames the window (KDE's frame stands at the screen's corner
// for a moment) and, at its first paint, asks for the one it last saw.
//
// For a registered component, this puts its own entries in that table: the hints always carry its
// position, limits, ratio and static gravity (the window manager keeps the window's own area where it is
// asked to be and puts the frame around it), and a move asks for JUCE's bounds as they are. Once each new
// native window is shown, every move goes to the place it was shown at until the window manager has
// placed it there (see WindowPlaceSettler); then "always on top" is made to hold where the window manager
// leaves it undone (see X11KeepAbove).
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

    // Whether the native window last shown is still being brought to the place it was shown at.
    bool isSettling() const noexcept { return settler && ! settler->isDone(); }

private:
    friend struct X11WindowRulesTable;

    // Where a request for the last place goes: the place being settled, else that place with the
    // window manager's shift taken off.
    juce::Point<int> placeToAsk() const;
    // The position the size hints carry: the place being settled, else the one JUCE writes with a move,
    // else the one last asked for.
    juce::Point<int> positionToTell (juce::Point<int> given, bool givenByJuce) const;

    // The native window JUCE has just shown for the first time: settle its place from here on.
    void shown (unsigned long nativeWindow);
    void timerCallback() override;
    void settle (juce::ComponentPeer& peer);
    void keepAbove();

    juce::Component& window;
    HintsSource hints;

    // The place last asked for the present peer (frame left out), in physical pixels: where the window
    // is to stand, whatever the request to get it there.
    struct Place
    {
        int x, y;
        unsigned int width, height;
    };
    std::optional<Place> lastPlace;

    // The native window last shown, and how its place settles until it has.
    unsigned long shownWindow = 0;
    std::optional<WindowPlaceSettler> settler;
    // What the window manager turned out to add to every place asked for, taken off each one since.
    juce::Point<int> requestShift;
    // Keeping "always on top" where the window manager does not: whether it was asked to, and a window
    // that stayed over this one once it raised itself (the window manager keeps it there).
    bool aboveAsked = false;
    unsigned long raisedUnder = 0;

    JUCE_DECLARE_NON_COPYABLE (X11WindowRules)
};
