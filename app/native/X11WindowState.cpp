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
    const auto published = longsOf (display, windowOf (peer), XInternAtom (display, "_NET_WM_STATE", True), XA_ATOM, 64);

    int states = 0;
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
    const auto stateAtom = XInternAtom (display, "_NET_WM_STATE", False);

    std::vector<long> atoms;
    for (const auto& state : sizingStates)
        if ((states & state.flag) != 0)
            atoms.push_back ((long) XInternAtom (display, state.name, False));

    // Removed (0) at an application's request (1), at most two at a time.
    for (size_t i = 0; i < atoms.size(); i += 2)
        sendToWindowManager (display, windowOf (peer), stateAtom, { 0, atoms[i], i + 1 < atoms.size() ? atoms[i + 1] : 0, 1 });
    XFlush (display);
}

bool boundsAreCurrent (juce::ComponentPeer& peer)
{
    auto* display = juceDisplayIfOpen();
    if (display == nullptr || windowOf (peer) == 0)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto physical = rootGeometryOf (display, windowOf (peer));
    if (! physical || juce::Desktop::getInstance().getDisplays().physicalToLogical (*physical) == peer.getBounds())
        return true;

    // JUCE reads the window's geometry again at every ConfigureNotify, whatever it says.
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = windowOf (peer);
    event.xconfigure.window = windowOf (peer);
    XSendEvent (display, windowOf (peer), False, StructureNotifyMask, &event);
    XFlush (display);
    return false;
}

//==============================================================================
// JUCE reads every X event through its table of Xlib functions; the watch looks at each as it passes.
struct SizingStatesWatchTable
{
    using NextEvent = decltype (juce::X11Symbols::xNextEvent);

    static SizingStatesWatchTable& get()
    {
        static SizingStatesWatchTable table;
        return table;
    }

    void install (::Display* display)
    {
        auto& symbols = *juce::X11Symbols::getInstance();
        if (symbols.xNextEvent == &nextEvent)
            return;

        stateAtom = XInternAtom (display, "_NET_WM_STATE", False);
        jucesNextEvent = symbols.xNextEvent;
        symbols.xNextEvent = &nextEvent;
    }

    // Runs inside JUCE's X lock: the callbacks only note the change.
    static int nextEvent (::Display* display, XEvent* event)
    {
        auto& table = get();
        const auto result = table.jucesNextEvent (display, event);

        if (event->type == PropertyNotify && event->xproperty.atom == table.stateAtom)
            for (auto* watch : table.watches)
                if (auto* peer = watch->window.getPeer(); peer != nullptr && windowOf (*peer) == event->xproperty.window)
                    watch->changed();

        return result;
    }

    std::vector<SizingStatesWatch*> watches;
    NextEvent jucesNextEvent = nullptr;
    Atom stateAtom = None;
};

SizingStatesWatch::SizingStatesWatch (juce::Component& w, std::function<void()> callback)
    : window (w),
      changed (std::move (callback))
{
    auto* display = juceDisplayIfOpen();
    if (display == nullptr)
        return;

    auto& table = SizingStatesWatchTable::get();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        table.install (display);
    }
    table.watches.push_back (this);
}

SizingStatesWatch::~SizingStatesWatch()
{
    auto& watches = SizingStatesWatchTable::get().watches;
    watches.erase (std::remove (watches.begin(), watches.end(), this), watches.end());
}
