// Kept apart from the JUCE side: Xlib's macros clash with other headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11Properties.h"
#include "X11WindowState.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
    struct NamedState
    {
        int flag;
        const char* name;
    };
    constexpr std::array<NamedState, 3> sizingStates { { { SizingStates::maximisedVertically, "_NET_WM_STATE_MAXIMIZED_VERT" },
                                                         { SizingStates::maximisedHorizontally, "_NET_WM_STATE_MAXIMIZED_HORZ" },
                                                         { SizingStates::fullScreen, "_NET_WM_STATE_FULLSCREEN" } } };

    ::Window windowOf (const juce::ComponentPeer& peer)
    {
        return (::Window) peer.getNativeHandle();
    }
}

int sizingStatesOf (juce::ComponentPeer& peer)
{
    auto* display = juceDisplayIfOpen();
    if (display == nullptr || windowOf (peer) == 0)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Reads the window's _NET_WM_STATE atoms; with True as only_if_exists, XInternAtom gives None
    // for a name the server has never interned.
    const auto published = longsOf (display, windowOf (peer), XInternAtom (display, "_NET_WM_STATE", True), XA_ATOM, 64);

    int states = 0;
    // A state whose atom was never interned cannot be published, so it is skipped; e.g. a list
    // holding only the vertical and full screen atoms gives 1 | 4 = 5.
    for (const auto& state : sizingStates)
        if (const auto atom = XInternAtom (display, state.name, True);
            atom != None && std::find (published.begin(), published.end(), (long) atom) != published.end())
            states |= state.flag;

    return states;
}

void leaveSizingStates (juce::ComponentPeer& peer, int states)
{
    auto* display = juceDisplayIfOpen();
    if (display == nullptr || windowOf (peer) == 0 || states == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // False here creates any missing atom, since each request must name its states.
    const auto stateAtom = XInternAtom (display, "_NET_WM_STATE", False);

    std::vector<long> atoms;
    // Atoms follow the table's order; states 7 gathers three, sent as two messages: both maximised
    // states, then full screen with 0 as the second.
    for (const auto& state : sizingStates)
        if ((states & state.flag) != 0)
            atoms.push_back ((long) XInternAtom (display, state.name, False));

    // Removed (0) at an application's request (1), at most two at a time.
    for (size_t i = 0; i < atoms.size(); i += 2)
        sendToWindowManager (display, windowOf (peer), stateAtom, { 0, atoms[i], i + 1 < atoms.size() ? atoms[i + 1] : 0, 1 });
    // Sends the buffered client messages now rather than with the next request.
    XFlush (display);
}
