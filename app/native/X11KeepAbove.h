// "Always on top" as the window manager keeps it. JUCE puts the above state into a new window's state
// before showing it, which most window managers take up. fvwm3 by default lists the state as one it
// supports but ignores it, then and when asked later: there the window raises itself whenever another
// program's window comes over it. Window managers that do not list the state (twm, i3, herbstluftwm)
// keep no window above others, and the window leaves them be. Include after JUCE's X headers; the caller
// holds JUCE's X lock.
#pragma once

namespace X11KeepAbove
{
    // Whether the window manager lists the above state among those it supports.
    bool isSupported (::Display* display);
    // Whether the window manager keeps the window above others now.
    bool isKeptAbove (::Display* display, ::Window window);

    // The topmost window of another program stacked above this one that covers part of it, frames
    // included; windows of this program (its menus, its About box) never count. 0 for none.
    ::Window coveringWindow (::Display* display, ::Window window);
}
