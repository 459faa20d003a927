// Kept apart from the JUCE side: Xlib's macros clash with other headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11KeepAbove.h"
#include "X11Properties.h"

#include <algorithm>

namespace
{
    // Interned with only-if-exists False, so the atom is created when missing and never comes back
    // None; whether it counts then depends only on the window manager's lists.
    Atom aboveState (::Display* display)
    {
        return XInternAtom (display, "_NET_WM_STATE_ABOVE", False);
    }

    bool isOfThisProgram (::Window window)
    {
        // Each of JUCE's peers is a native window of this program, its menus and About box
        // included, so a handle matching any of them is our own.
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if ((::Window) juce::ComponentPeer::getPeer (i)->getNativeHandle() == window)
                return true;

        return false;
    }

    // The window with its frame, where it is shown; nothing when it is not.
    std::optional<juce::Rectangle<int>> shownOuterBounds (::Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        // A window that is not viewable, whether unmapped or under an unmapped parent, covers
        // nothing.
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return std::nullopt;

        const auto bounds = rootGeometryOf (display, window);
        if (! bounds)
            return std::nullopt;

        // With no frame extents published yet, the bounds are the bare window area.
        return frameExtentsOf (display, window).value_or (juce::BorderSize<int>()).addedTo (*bounds);
    }
}

namespace X11KeepAbove
{
    bool isSupported (::Display* display)
    {
        return windowManagerSupports (display, aboveState (display));
    }

    bool isKeptAbove (::Display* display, ::Window window)
    {
        const auto states = longsOf (display, window, XInternAtom (display, "_NET_WM_STATE", False), XA_ATOM, 64);
        return std::find (states.begin(), states.end(), (long) aboveState (display)) != states.end();
    }

    ::Window coveringWindow (::Display* display, ::Window window)
    {
        // Bottom to top.
        const auto stacking = longsOf (display, DefaultRootWindow (display),
                                       XInternAtom (display, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 4096);
        // A window missing from the stacking list, unmanaged or with no list published, has no
        // windows above it to find.
        const auto own = std::find (stacking.begin(), stacking.end(), (long) window);
        const auto ownBounds = own != stacking.end() ? shownOuterBounds (display, window) : std::nullopt;

        if (! ownBounds)
            return 0;

        // Walks from the top down; a reverse iterator whose base is own + 1 stands on our own
        // window, so the loop stops just above it. With stacking [a, own, b, c] it looks at c,
        // then b.
        for (auto other = stacking.rbegin(); other.base() != own + 1; ++other)
        {
            if (isOfThisProgram ((::Window) *other))
                continue;

            // The first other-program window from the top that overlaps is the topmost covering
            // one.
            if (const auto bounds = shownOuterBounds (display, (::Window) *other); bounds && bounds->intersects (*ownBounds))
                return (::Window) *other;
        }

        return 0;
    }
}
