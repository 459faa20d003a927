// The X side of the launch helpers, kept apart because Xlib's macros clash with other headers.
#include "LaunchSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <sys/stat.h>

namespace launch
{
    namespace
    {
        ::Display* x (void* handle)
        {
            // The display is stored untyped, so every member converts it through here; it holds
            // whatever XOpenDisplay last returned in the constructor, which is null if no
            // connection ever opened.
            return static_cast<::Display*> (handle);
        }

        // WM_NAME as the program writes it, UTF-8 text.
        juce::String windowTitle (::Display* display, Window window)
        {
            // These start empty so that a failed read leaves data null and the title empty, and
            // nothing is freed that Xlib did not allocate.
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            juce::String title;

            // The length is counted in 32-bit units, so at most 4096 bytes of the name are read
            // and the rest is dropped. Any property type is accepted, but only 8-bit data is taken
            // as text, and count is then a byte count.
            if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format,
                                    &count, &remaining, &data)
                    == Success
                && data != nullptr && format == 8)
                title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

            // Xlib may hand back a buffer even when the format check above fails, so it is freed
            // whenever it is set, not only when the title was read.
            if (data != nullptr)
                XFree (data);

            return title;
        }

        // Sent with an empty event mask, XSendEvent delivers the message to the client that
        // created the window, which is the program under test, not the window manager. The second
        // datum carries CurrentTime as the timestamp that WM_PROTOCOLS messages expect.
        void sendClientMessage (::Display* display, Window window, const char* type, long data)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, type, False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = data;
            event.xclient.data.l[1] = CurrentTime;

            XSendEvent (display, window, False, NoEventMask, &event);
            // Waits until the server has processed the send, so the caller can look for its effect
            // as soon as this returns.
            XSync (display, False);
        }

        // Returns nothing when WM_NORMAL_HINTS cannot be read. Otherwise each field is filled only
        // when its flag is set in the hints, and stays empty when the program did not supply it.
        std::optional<Display::SizeHints> readSizeHints (::Display* display, Window window)
        {
            XSizeHints hints {};
            long supplied = 0;

            if (XGetWMNormalHints (display, window, &hints, &supplied) == 0)
                return std::nullopt;

            Display::SizeHints result;
            // A position counts whether it was given as user-specified or as program-specified.
            if ((hints.flags & (USPosition | PPosition)) != 0)
                result.position = juce::Point<int> (hints.x, hints.y);
            if ((hints.flags & PMinSize) != 0)
                result.minimumSize = juce::Point<int> (hints.min_width, hints.min_height);
            if ((hints.flags & PMaxSize) != 0)
                result.maximumSize = juce::Point<int> (hints.max_width, hints.max_height);
            // The minimum and maximum aspect ratios are each a numerator and denominator pair
            // stored as a point, and they are always filled together.
            if ((hints.flags & PAspect) != 0)
            {
                result.minimumAspect = juce::Point<int> (hints.min_aspect.x, hints.min_aspect.y);
                result.maximumAspect = juce::Point<int> (hints.max_aspect.x, hints.max_aspect.y);
            }

            return result;
        }

        // A property of 32-bit items, or nothing.
        std::optional<std::vector<long>> longsOf (::Display* display, Window window, const char* name, Atom type)
        {
            // As with the title, these start empty so that a failed or mismatched read returns
            // nothing and frees nothing.
            Atom actualType = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            std::optional<std::vector<long>> result;

            // The type asked for must match the property's own type, and the data must be in
            // 32-bit format, before any items are taken.
            if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 1024, False, type,
                                    &actualType, &format, &count, &remaining, &data)
                    == Success
                && data != nullptr && format == 32)
            {
                // Xlib returns each 32-bit item in a C long, so on a 64-bit platform the buffer is
                // an array of longs and is read as one.
                const auto* items = reinterpret_cast<const long*> (data);
                // count is the number of items, capped at 1024 by the request above; any further
                // items are ignored.
                result = std::vector<long> (items, items + count);
            }

            if (data != nullptr)
                XFree (data);

            return result;
        }

        // Whether a property of atoms (the features a window manager supports, a window's states) holds
        // this one.
        bool lists (::Display* display, Window window, const char* property, const char* atom)
        {
            // A window without the property, or with one that is not a list of atoms, lists
            // nothing, so the answer is false.
            const auto atoms = longsOf (display, window, property, XA_ATOM);
            // With False, XInternAtom creates the atom if it does not yet exist, so the lookup
            // always succeeds; an atom made this way simply appears in no list.
            const auto wanted = (long) XInternAtom (display, atom, False);
            return atoms && std::find (atoms->begin(), atoms->end(), wanted) != atoms->end();
        }

        std::optional<pid_t> windowPid (::Display* display, Window window)
        {
            const auto pid = longsOf (display, window, "_NET_WM_PID", XA_CARDINAL);
            // The PID must be exactly one CARDINAL; an empty or longer property leaves the process
            // unknown.
            if (! pid || pid->size() != 1)
                return std::nullopt;
            // The value is cast through unsigned long because CARDINAL is unsigned, and only then
            // narrowed to pid_t.
            return (pid_t) (unsigned long) pid->front();
        }

        bool isMapped (::Display* display, Window window)
        {
            XWindowAttributes attributes {};
            // Only IsViewable counts as mapped: a mapped window under an unmapped parent reports
            // IsUnviewable, and a window that has already gone fails the query. Both give false.
            return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }

        bool isSameOrAncestor (::Display* display, Window ancestor, Window window)
        {
            // Climbs from window through its parents, comparing each with ancestor. The climb
            // stops below the root, because a parent equal to the root ends the loop, and a focus
            // of None (0) matches nothing.
            while (window != 0)
            {
                if (window == ancestor)
                    return true;

                Window root = 0, parent = 0;
                Window* children = nullptr;
                unsigned int count = 0;

                // A window destroyed mid-walk makes the query fail; thanks to the ignoring error
                // handler, that reads as not an ancestor.
                if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                    return false;

                // Only the parent is needed, but XQueryTree allocates the child list anyway, so it
                // has to be freed.
                if (children != nullptr)
                    XFree (children);

                window = (parent == root) ? 0 : parent;
            }

            return false;
        }
    }

    // An empty name makes the other constructor pass null to XOpenDisplay, which then connects to
    // the display named by DISPLAY.
    Display::Display() : Display (juce::String())
    {}

    // The connection is retried within pollUntil's limit of 10000 while the server refuses
    // clients. If it never opens, handle stays null, and every member other than the destructor
    // assumes it is set.
    Display::Display (const juce::String& name)
    {
        // A bare X server starts over when its last client leaves and refuses connections meanwhile.
        pollUntil ([this, &name]
                   { return (handle = XOpenDisplay (name.isEmpty() ? nullptr : name.toRawUTF8())) != nullptr; },
                   10000);

        // A window of the program may go away while it is being looked at: ignore such errors
        // instead of letting Xlib end the test.
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });

        // JUCE answers the close request only if these atoms already existed when it started; on a bare
        // display without a window manager nobody has created them yet.
        if (handle != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW" })
                XInternAtom (x (handle), name, False);
    }

    // Closes the connection only when it was opened.
    Display::~Display()
    {
        if (handle != nullptr)
            XCloseDisplay (x (handle));
    }

    juce::Rectangle<int> Display::screenBounds() const
    {
        // The default screen's size is taken with its origin at 0, 0, which assumes a single
        // screen at the origin of the root window.
        const int screen = DefaultScreen (x (handle));
        return { 0, 0, DisplayWidth (x (handle), screen), DisplayHeight (x (handle), screen) };
    }

    namespace
    {
        // Mapped windows of the process among the root's children and, under a window manager that
        // puts each window in a frame of its own, among the frames' children.
        void collectWindowsOf (::Display* display, Window parent, pid_t pid, int depth, std::vector<WindowId>& found)
        {
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            // A parent that has gone away yields no windows instead of an error.
            if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
                return;

            // XQueryTree lists children from the bottom of the stack to the top, so the windows
            // are found in that order. Unmapped children are skipped together with everything
            // below them.
            for (unsigned int i = 0; i < count; ++i)
            {
                if (! isMapped (display, children[i]))
                    continue;

                // A child without _NET_WM_PID gives nullopt, which never equals pid, so it is
                // searched into instead; a child that matches is taken and its own children are
                // not searched.
                if (windowPid (display, children[i]) == pid)
                    found.push_back (children[i]);
                else if (depth > 0)
                    collectWindowsOf (display, children[i], pid, depth - 1, found);
            }

            if (children != nullptr)
                XFree (children);
        }
    }

    std::vector<WindowId> Display::windowsOf (pid_t pid) const
    {
        std::vector<WindowId> found;
        // Depth 2 examines the root's children, their children and one level further down; the
        // deepest level is checked but not searched into.
        collectWindowsOf (x (handle), DefaultRootWindow (x (handle)), pid, 2, found);
        return found;
    }

    std::vector<WindowId> Display::findWindows (const juce::String& title, pid_t pid) const
    {
        auto found = windowsOf (pid);
        // Keeps only the windows whose WM_NAME matches the title exactly, with case and spacing
        // counted.
        found.erase (std::remove_if (found.begin(), found.end(),
                                     [&] (WindowId w) { return windowTitle (x (handle), w) != title; }),
                     found.end());
        return found;
    }

    std::optional<juce::Rectangle<int>> Display::boundsOf (WindowId window) const
    {
        auto* display = x (handle);
        XWindowAttributes attributes {};

        // Gives nothing for a window that no longer exists.
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return std::nullopt;

        int rootX = 0, rootY = 0;
        Window child = 0;
        // The origin is converted to root coordinates, so under a reparenting window manager this
        // is the window's own place inside its frame, not the frame's. The size excludes the
        // border width.
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &rootX, &rootY, &child);
        return juce::Rectangle<int> (rootX, rootY, attributes.width, attributes.height);
    }

    std::optional<juce::Colour> Display::pixelAt (WindowId window, juce::Point<int> position) const
    {
        // A 1×1 image at the position; XGetImage gives null when the pixel is outside the window
        // or the window is not viewable, and the error handler then swallows the error.
        auto* image = XGetImage (x (handle), window, position.x, position.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return std::nullopt;

        // A 24-bit TrueColor visual, as the test display has: red, green and blue in the low three bytes.
        const auto rgb = (juce::uint32) XGetPixel (image, 0, 0) & 0xffffffu;
        // The image is destroyed before the colour is built, so no path returns while it is still
        // held.
        XDestroyImage (image);
        // Alpha is forced to fully opaque, because the pixel carries no alpha of its own.
        return juce::Colour (0xff000000u | rgb);
    }

    std::optional<juce::Colour> Display::pixelOnScreen (juce::Point<int> position) const
    {
        // Read from the root window, so this is what the screen shows at that point, whichever
        // window happens to be on top.
        return pixelAt (DefaultRootWindow (x (handle)), position);
    }

    void Display::moveAndResize (WindowId window, juce::Rectangle<int> bounds)
    {
        // A plain configure request; under a window manager it is redirected to the manager, which
        // may place the window elsewhere.
        XMoveResizeWindow (x (handle), window, bounds.getX(), bounds.getY(), (unsigned int) bounds.getWidth(),
                           (unsigned int) bounds.getHeight());
        XSync (x (handle), False);
    }

    namespace
    {
        // _NET_WM_STATE's request to add or remove up to two states, sent to the root window.
        void requestStates (::Display* display, Window window, bool add, const char* first, const char* second)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, "_NET_WM_STATE", False);
            event.xclient.format = 32;
            // In a _NET_WM_STATE message, 1 adds the states and 0 removes them; the second atom
            // slot holds 0 when only one state is named.
            event.xclient.data.l[0] = add ? 1 : 0;
            event.xclient.data.l[1] = (long) XInternAtom (display, first, False);
            event.xclient.data.l[2] = second != nullptr ? (long) XInternAtom (display, second, False) : 0;
            event.xclient.data.l[3] = 2;   // from a pager, as wmctrl sends it

            // Sent to the root window with the substructure masks so that the window manager,
            // which holds the redirect on the root, receives it. The message names the target
            // window in its window field.
            XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            XSync (display, False);
        }
    }

    void Display::requestMaximised (WindowId window, bool maximised)
    {
        // Maximised here means both the vertical and the horizontal state, added or removed
        // together in a single message.
        requestStates (x (handle), window, maximised, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    void Display::requestFullScreen (WindowId window, bool fullScreen)
    {
        requestStates (x (handle), window, fullScreen, "_NET_WM_STATE_FULLSCREEN", nullptr);
    }

    void Display::sendCloseRequest (WindowId window)
    {
        // Sends WM_PROTOCOLS carrying WM_DELETE_WINDOW, which asks the program to close the
        // window; nothing is destroyed from this side.
        sendClientMessage (x (handle), window, "WM_PROTOCOLS", (long) XInternAtom (x (handle), "WM_DELETE_WINDOW", False));
    }

    void Display::nudge (WindowId window)
    {
        // A client message of a type only the program under test knows; the atom is created the
        // first time it is used.
        sendClientMessage (x (handle), window, "TOLVA_TEST_NUDGE", 0);
    }

    void Display::resize (WindowId window, int width, int height)
    {
        // As with moveAndResize, a window manager may intercept this request and apply its own
        // size instead.
        XResizeWindow (x (handle), window, (unsigned int) width, (unsigned int) height);
        XSync (x (handle), False);
    }

    // Sends a synthetic press and release of button 1 straight to the window, without moving the
    // pointer. Receivers can tell these from real input by the event's send_event flag; for real
    // input, use pointerClick.
    void Display::click (WindowId window, juce::Point<int> position)
    {
        auto* display = x (handle);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), position.x, position.y, &rootX, &rootY, &child);

        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.time = CurrentTime;
            event.xbutton.x = position.x;
            event.xbutton.y = position.y;
            event.xbutton.x_root = rootX;
            event.xbutton.y_root = rootY;
            // The release carries Button1Mask because the button was down just before it, while
            // the press carries no button state.
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.button = Button1;
            event.xbutton.same_screen = True;
            XSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }

        XSync (display, False);
    }

    void Display::pointerClick (WindowId window, juce::Point<int> position)
    {
        auto* display = x (handle);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), position.x, position.y, &rootX, &rootY, &child);

        // A path of a single point moves the real pointer there, presses and releases through
        // XTest, and waits 150 ms after each step.
        pointerDrag ({ { rootX, rootY } }, {}, 150);
    }

    std::optional<Display::SizeHints> Display::sizeHints (WindowId window) const
    {
        return readSizeHints (x (handle), window);
    }

    // Drives the real pointer through XTest. The path must not be empty, since its first point is
    // read without a check. The button is pressed at the first point, held while the pointer moves
    // through the rest, and released at the last.
    void Display::pointerDrag (const std::vector<juce::Point<int>>& path, const std::function<void()>& afterEachStep, int stepMs)
    {
        auto* display = x (handle);
        const auto take = [&]
        {
            // Syncing first makes the fake event reach the server before the pause, so each step
            // has the full stepMs to take effect.
            XSync (display, False);
            juce::Thread::sleep (stepMs);
        };

        XTestFakeMotionEvent (display, DefaultScreen (display), path.front().x, path.front().y, CurrentTime);
        take();
        XTestFakeButtonEvent (display, Button1, True, CurrentTime);
        take();

        for (size_t i = 1; i < path.size(); ++i)
        {
            XTestFakeMotionEvent (display, DefaultScreen (display), path[i].x, path[i].y, CurrentTime);
            take();
            // Called with the button still held, after every move but the first, so a test can
            // look at the window in mid-drag.
            if (afterEachStep != nullptr)
                afterEachStep();
        }

        XTestFakeButtonEvent (display, Button1, False, CurrentTime);
        XSync (display, False);
    }

    // Gives nothing unless the property holds exactly four values.
    std::optional<juce::BorderSize<int>> Display::frameExtents (WindowId window) const
    {
        const auto sides = longsOf (x (handle), window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (! sides || sides->size() != 4)
            return std::nullopt;

        // left, right, top, bottom
        return juce::BorderSize<int> ((int) (*sides)[2], (int) (*sides)[0], (int) (*sides)[3], (int) (*sides)[1]);
    }

    // Managed means WM_STATE is Normal and, when the window manager advertises frame extents, that
    // it has already set them on this window. A window it has taken but not yet framed therefore
    // still counts as unmanaged.
    bool Display::isManaged (WindowId window) const
    {
        auto* display = x (handle);
        const auto state = longsOf (display, window, "WM_STATE", XInternAtom (display, "WM_STATE", False));
        if (! state || state->empty() || state->front() != NormalState)
            return false;

        return ! lists (display, DefaultRootWindow (display), "_NET_SUPPORTED", "_NET_FRAME_EXTENTS")
               || frameExtents (window).has_value();
    }

    bool Display::isKeptAbove (WindowId window) const
    {
        // True only while the window manager lists the above state in the window's own
        // _NET_WM_STATE.
        return lists (x (handle), window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    }

    bool Display::isMaximisedOrFullScreen (WindowId window) const
    {
        // True when any of the three states is listed; a window maximised along one axis only also
        // counts.
        for (const char* state : { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN" })
            if (lists (x (handle), window, "_NET_WM_STATE", state))
                return true;
        return false;
    }

    //==============================================================================
    void Display::watchMaps()
    {
        // Substructure notification on the root reports the creation, configuration and mapping of
        // top-level windows, and also delivers client messages sent to the root with that mask,
        // which readEvents looks at.
        XSelectInput (x (handle), DefaultRootWindow (x (handle)), SubstructureNotifyMask);
        XSync (x (handle), False);
    }

    std::vector<Display::MappedWindow> Display::takeMaps (pid_t pid)
    {
        // Drains the event queue first, then removes and returns the maps recorded for this
        // process, so each map is returned only once while maps of other processes stay queued.
        readEvents();
        std::vector<MappedWindow> taken;
        for (auto it = maps.begin(); it != maps.end();)
        {
            if (it->pid == pid)
            {
                taken.push_back (*it);
                it = maps.erase (it);
            }
            else
                ++it;
        }
        return taken;
    }

    void Display::watchWindow (WindowId window)
    {
        // Replaces any earlier watch, and its changes are dropped. Events still coming from an
        // earlier window are filtered out by the watched check in readEvents.
        watched = window;
        changes.clear();
        XSelectInput (x (handle), window, StructureNotifyMask | PropertyChangeMask);
        XSync (x (handle), False);
    }

    std::vector<Display::WindowChange> Display::takeChanges()
    {
        readEvents();
        // Returns the changes gathered so far and leaves the list empty for the next call.
        return std::exchange (changes, {});
    }

    // Geometry is followed from the events themselves, so a map is recorded where the window stood when
    // it was mapped, not where it stands when the test looks.
    void Display::readEvents()
    {
        auto* display = x (handle);
        // The sync first makes sure that every event caused by requests made so far is in the
        // queue before it is drained.
        XSync (display, False);

        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            // Creation and configure events of the root's children keep each top-level window's
            // latest bounds. A map looks up those bounds, and a window never seen being created or
            // configured gets an empty rectangle.
            if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow (display))
                topLevelBounds[event.xcreatewindow.window] = { event.xcreatewindow.x, event.xcreatewindow.y,
                                                               event.xcreatewindow.width, event.xcreatewindow.height };
            else if (event.type == ConfigureNotify && event.xconfigure.event == DefaultRootWindow (display))
                topLevelBounds[event.xconfigure.window] = { event.xconfigure.x, event.xconfigure.y,
                                                            event.xconfigure.width, event.xconfigure.height };
            else if (event.type == MapNotify && event.xmap.event == DefaultRootWindow (display))
                maps.push_back ({ event.xmap.window, windowTitle (display, event.xmap.window),
                                  windowPid (display, event.xmap.window), topLevelBounds[event.xmap.window] });

            // StructureNotify reports the window's own configures with the event field set to the
            // window itself, while substructure notification on the root reports the same
            // configure with the root as the event field; the check keeps exactly one copy.
            if (watched != 0 && event.type == ConfigureNotify && event.xconfigure.window == watched
                && event.xconfigure.event == watched)
                changes.push_back ({ juce::Point<int> (event.xconfigure.width, event.xconfigure.height), std::nullopt, {} });
            else if (watched != 0 && event.type == PropertyNotify && event.xproperty.window == watched
                     && event.xproperty.atom == XA_WM_NORMAL_HINTS)
                changes.push_back ({ std::nullopt, readSizeHints (display, watched).value_or (SizeHints {}), {} });
            // Sent to the root window, which the map watch listens to; an application's own (source 1),
            // not a pager's such as the tests send; a removal (0) of one or two states.
            else if (watched != 0 && event.type == ClientMessage && event.xclient.window == watched
                     && event.xclient.message_type == XInternAtom (display, "_NET_WM_STATE", False)
                     && event.xclient.data.l[0] == 0 && event.xclient.data.l[3] == 1)
            {
                // Unused atom slots hold 0 and are skipped; each name Xlib returns is copied
                // before it is freed.
                juce::StringArray names;
                for (const auto atom : { event.xclient.data.l[1], event.xclient.data.l[2] })
                    if (char* name = atom != 0 ? XGetAtomName (display, (Atom) atom) : nullptr)
                    {
                        names.add (name);
                        XFree (name);
                    }
                changes.push_back ({ std::nullopt, std::nullopt, names });
            }
        }
    }

    // Opens a plain window of another client, with user-specified position and size so that a
    // window manager keeps them, and gives it the input focus.
    WindowId Display::openFocusedWindow (juce::Rectangle<int> bounds)
    {
        auto* display = x (handle);
        const int screen = DefaultScreen (display);
        const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), bounds.getX(), bounds.getY(),
                                                   (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(),
                                                   0, BlackPixel (display, screen), WhitePixel (display, screen));
        XStoreName (display, window, "Other window");

        XSizeHints hints {};
        hints.flags = USPosition | USSize;
        hints.x = bounds.getX();
        hints.y = bounds.getY();
        hints.width = bounds.getWidth();
        hints.height = bounds.getHeight();
        XSetWMNormalHints (display, window, &hints);

        XMapRaised (display, window);
        XSync (display, False);

        // The focus is set only once the window is viewable, because focusing an unviewable window
        // fails; the wait is bounded at 5000 by pollUntil.
        pollUntil ([display, window] { return isMapped (display, window); }, 5000);
        // RevertToParent sends the focus to the parent of this window if it is unmapped later.
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
        return window;
    }

    void Display::raise (WindowId window)
    {
        XRaiseWindow (x (handle), window);
        XSync (x (handle), False);
    }

    void Display::closeWindow (WindowId window)
    {
        // Destroys the window at once, with no close request sent first.
        XDestroyWindow (x (handle), window);
        XSync (x (handle), False);
    }

    bool Display::hasFocus (WindowId window) const
    {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus (x (handle), &focused, &revert);
        // The focus may sit on a child of the window, such as a toolkit's inner window, so any
        // descendant counts. PointerRoot counts as no window.
        return focused != PointerRoot && isSameOrAncestor (x (handle), window, focused);
    }

    //==============================================================================
    namespace
    {
        // Whether something on the display answers to this: a window manager's check window, a
        // selection's owner.
        bool waitForOwner (const juce::String& displayName, const std::function<bool (::Display*)>& present)
        {
            // A separate connection for the wait, so that polling leaves the main connection's
            // event queue alone; it is closed once the wait ends either way.
            auto* connection = XOpenDisplay (displayName.toRawUTF8());
            if (connection == nullptr)
                return false;

            const bool found = pollUntil ([&] { return present (connection); }, 10000);
            XCloseDisplay (connection);
            return found;
        }
    }

    namespace
    {
        // The command line of a window manager, after writing what it needs into its folder.
        std::vector<std::string> windowManagerCommand (WindowManagerKind kind, const juce::File& folder, int workAreaTop)
        {
            // An empty command means the window manager could not be prepared, and the constructor
            // then starts nothing.
            switch (kind)
            {
                case WindowManagerKind::openbox:
                {
                    // openbox's own settings with the margin changed: its bindings let the user drag the frame.
                    auto settings = juce::File ("/etc/xdg/openbox/rc.xml").loadFileAsString();
                    // The margin changes only if the stock file contains exactly this text;
                    // otherwise the settings are written out unchanged. A missing file loads as
                    // empty text.
                    settings = settings.replace ("<margins>\n  <top>0</top>",
                                                 "<margins>\n  <top>" + juce::String (workAreaTop) + "</top>");
                    const auto config = folder.getChildFile ("openbox-rc.xml");
                    if (! config.replaceWithText (settings))
                        return {};
                    return { "openbox", "--sm-disable", "--config-file", config.getFullPathName().toStdString() };
                }
                case WindowManagerKind::fluxbox:
                    // No wallpaper: setting one opens a message window when no image viewer is installed.
                    if (! folder.getChildFile (".fluxbox/overlay").create()
                        || ! folder.getChildFile (".fluxbox/overlay").replaceWithText ("background: none\n"))
                        return {};
                    return { "fluxbox" };
                case WindowManagerKind::icewm:
                    return { "icewm" };
                case WindowManagerKind::jwm:
                    return { "jwm" };
                case WindowManagerKind::metacity:
                    return { "metacity" };
                case WindowManagerKind::xfwm4:
                    // It reads its settings from xfconfd, which only a session bus starts: one of its own,
                    // in its group, so that stopping it ends the bus and the settings daemon too.
                    return { "dbus-run-session", "--", "xfwm4" };
                case WindowManagerKind::i3:
                {
                    // Its own settings, with no bar and no program started: nothing else opens.
                    const auto config = folder.getChildFile ("i3-config");
                    if (! config.replaceWithText ("# i3 config file (v4)\nfont pango:monospace 8\n"))
                        return {};
                    return { "i3", "-c", config.getFullPathName().toStdString() };
                }
                case WindowManagerKind::wmaker:
                    return { "wmaker" };
                case WindowManagerKind::fvwm3:
                {
                    // Its built-in settings, with no panel or pager started.
                    const auto config = folder.getChildFile ("fvwm3-config");
                    if (! config.replaceWithText ("# built-in settings only\n"))
                        return {};
                    return { "fvwm3", "-f", config.getFullPathName().toStdString() };
                }
            }

            // Reached only for a kind that none of the cases above covers.
            return {};
        }

        // Everything a window manager keeps or looks for stays in its folder: its settings (GNOME's held
        // in memory, from their defaults), caches and sockets. No session bus answers (xfwm4 brings its
        // own), so none is started for the display and left behind.
        juce::StringArray windowManagerEnvironment (const juce::String& displayName, const juce::File& folder)
        {
            const auto runtime = folder.getChildFile ("run");
            // XDG requires the runtime directory to be private to its owner, hence mode 0700;
            // failure gives an empty environment, which the constructor treats as failure.
            if (! runtime.createDirectory() || ::chmod (runtime.getFullPathName().toRawUTF8(), 0700) != 0)
                return {};

            const auto path = folder.getFullPathName();
            // The session bus address names a socket that nothing creates, so clients that look
            // for a bus fail to connect instead of finding some other one.
            return { "DISPLAY=" + displayName,
                     "HOME=" + path,
                     "XDG_CONFIG_HOME=" + path,
                     "XDG_CACHE_HOME=" + path + "/cache",
                     "XDG_DATA_HOME=" + path + "/data",
                     "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + path + "/no-bus",
                     "GSETTINGS_BACKEND=memory",
                     "NO_AT_BRIDGE=1" };
        }

        // It holds the root's redirection (only one client can: that is managing the screen) and says
        // what it supports, and the work area once it has one, if it keeps one at all (i3 keeps none).
        bool managesTheScreen (::Display* display)
        {
            // all_event_masks joins the masks of every client selecting input on the root, so this
            // sees another client's substructure redirect.
            const auto root = DefaultRootWindow (display);
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, root, &attributes) == 0
                || (attributes.all_event_masks & SubstructureRedirectMask) == 0
                || ! longsOf (display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW))
                return false;

            // Also waits for the supported list and, when the work area is advertised, for the
            // work area itself, so a window manager is not counted as ready before it has
            // published one.
            return longsOf (display, root, "_NET_SUPPORTED", XA_ATOM)
                   && (! lists (display, root, "_NET_SUPPORTED", "_NET_WORKAREA")
                       || longsOf (display, root, "_NET_WORKAREA", XA_CARDINAL));
        }
    }

    WindowManager::WindowManager (const juce::String& displayName, const juce::File& configFolder, int workAreaTop,
                                  WindowManagerKind kind)
    {
        // The folder must exist before the command is built, because building it writes settings
        // files into the folder.
        const auto command = configFolder.createDirectory() ? windowManagerCommand (kind, configFolder, workAreaTop)
                                                            : std::vector<std::string>();
        const auto environment = windowManagerEnvironment (displayName, configFolder);
        if (command.empty() || environment.isEmpty())
            return;

        processId = spawnQuietly (command, environment);
        // Managing holds only if the process started and took over the screen within the wait. A
        // process that started but never took over is still stopped by the destructor, since its
        // processId is kept.
        managing = processId > 0 && waitForOwner (displayName, managesTheScreen);
    }

    WindowManager::~WindowManager()
    {
        // Ended with SIGTERM, letting the window manager release the screen.
        stopProcess (processId, SIGTERM);
    }

    DesktopScale::DesktopScale (const juce::String& displayName, const juce::File& configFolder, int scale)
    {
        const auto config = configFolder.getChildFile ("xsettingsd.conf");
        // The scale is written to xsettingsd's config as GDK's window scaling factor; a failed
        // write leaves nothing started.
        if (! configFolder.createDirectory()
            || ! config.replaceWithText ("Gdk/WindowScalingFactor " + juce::String (scale) + "\n"))
            return;

        processId = spawnQuietly ({ "xsettingsd", "-c", config.getFullPathName().toStdString() },
                                  { "DISPLAY=" + displayName, "HOME=" + configFolder.getFullPathName() });

        // xsettingsd owning the _XSETTINGS_S0 selection shows that it serves screen 0; if it never
        // takes it within the wait, the process is killed.
        if (processId > 0
            && ! waitForOwner (displayName, [] (::Display* d)
                               { return XGetSelectionOwner (d, XInternAtom (d, "_XSETTINGS_S0", False)) != None; }))
            stopProcess (processId, SIGKILL);
    }

    DesktopScale::~DesktopScale()
    {
        // Ended with SIGTERM once the scale is no longer wanted.
        stopProcess (processId, SIGTERM);
    }
}
