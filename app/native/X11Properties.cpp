// Kept apart from the JUCE side: Xlib's macros clash with other headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11Properties.h"

#include <algorithm>

// Xlib hands back format-32 property items as C longs, one per item, whatever the platform's long
// size, so they are read as longs here.
std::vector<long> longsOf (::Display* display, ::Window window, Atom property, Atom type, long maxItems)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;

    // Callers intern some atoms with only-if-exists True, so None means no client ever named the
    // property, and the result is empty.
    if (property != None
        && XGetWindowProperty (display, window, property, 0, maxItems, False, type, &actualType, &format, &count,
                               &remaining, &data)
               == Success
        && data != nullptr && format == 32)
    {
        const auto* first = reinterpret_cast<const long*> (data);
        items.assign (first, first + count);
    }

    // Freed whether or not the checks passed, since Xlib may return data even for a type or format
    // that is not used.
    if (data != nullptr)
        XFree (data);

    return items;
}

::Display* juceDisplayIfOpen()
{
    // Does not create the window system, so asking never opens a display connection.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

bool windowManagerSupports (::Display* display, Atom feature)
{
    // An atom that no client has interned cannot be on the window manager's list; it comes back
    // None, and the result is false.
    const Atom supported = XInternAtom (display, "_NET_SUPPORTED", True);
    const auto atoms = longsOf (display, DefaultRootWindow (display), supported, XA_ATOM, 4096);
    return feature != None && std::find (atoms.begin(), atoms.end(), (long) feature) != atoms.end();
}

std::optional<juce::BorderSize<int>> frameExtentsOf (::Display* display, ::Window window)
{
    // left, right, top, bottom
    const auto sides = longsOf (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", True), XA_CARDINAL, 4);
    // Anything but four items, including a window the manager has not framed yet, gives nothing.
    if (sides.size() != 4)
        return std::nullopt;
    // The property lists left, right, top, bottom, and BorderSize takes top, left, bottom, right.
    // For example, [4, 4, 24, 4] gives top 24 and the other sides 4.
    return juce::BorderSize<int> ((int) sides[2], (int) sides[0], (int) sides[3], (int) sides[1]);
}

void sendToWindowManager (::Display* display, ::Window window, Atom messageType, const std::array<long, 4>& data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = messageType;
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];

    // Sent to the root with both substructure masks, which the window manager selects, so it
    // receives the request about `window`.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::optional<juce::Rectangle<int>> rootGeometryOf (::Display* display, ::Window window)
{
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    // XGetGeometry's place is relative to the parent, which is the frame once the window is
    // reparented. The window's origin is therefore translated into root coordinates, replacing x
    // and y.
    if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0
        || XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child) == 0)
        return std::nullopt;

    return juce::Rectangle<int> (x, y, (int) width, (int) height);
}
