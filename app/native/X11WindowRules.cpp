// Kept apart from the JUCE side: Xlib's macros clash with other headers. JUCE's X headers come in its
// own way, so that its table of Xlib functions is the one JUCE was built with.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11WindowRules.h"
#include "X11KeepAbove.h"
#include "X11Properties.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

// The registered components and JUCE's own entries, which do the work once ours have adjusted it.
struct X11WindowRulesTable
{
    using SetHints = decltype (juce::X11Symbols::xSetWMNormalHints);
    using MoveResize = decltype (juce::X11Symbols::xMoveResizeWindow);
    using Map = decltype (juce::X11Symbols::xMapWindow);

    static X11WindowRulesTable& get()
    {
        static X11WindowRulesTable table;
        return table;
    }

    // The rules and peer of a registered component whose present peer is this X window.
    std::pair<X11WindowRules*, juce::ComponentPeer*> find (::Window window) const
    {
        for (auto* rules : registered)
            if (auto* peer = rules->window.getPeer(); peer != nullptr && (::Window) peer->getNativeHandle() == window)
                return { rules, peer };

        return {};
    }

    // Called once JUCE has loaded its table; later calls find our entries in place.
    void install (juce::X11Symbols& symbols)
    {
        if (symbols.xSetWMNormalHints == &writeHints)
            return;

        jucesSetHints = symbols.xSetWMNormalHints;
        jucesMoveResize = symbols.xMoveResizeWindow;
        jucesMap = symbols.xMapWindow;
        symbols.xSetWMNormalHints = &writeHints;
        symbols.xMoveResizeWindow = &moveResize;
        symbols.xMapWindow = &map;
    }

    // The position the window manager is told goes with every write: one that lacks it lets a window
    // manager place the window where it likes when it takes it in (KDE's does).
    static void completeHints (XSizeHints& hints, const WindowSizeHints& limits, juce::Point<int> position)
    {
        hints.flags = (hints.flags & ~(PMinSize | PMaxSize | PAspect)) | USPosition | PMinSize | PMaxSize | PWinGravity;
        hints.x = position.x;
        hints.y = position.y;
        hints.min_width = limits.minimumSize.x;
        hints.min_height = limits.minimumSize.y;
        hints.max_width = limits.maximumSize.x;
        hints.max_height = limits.maximumSize.y;
        hints.win_gravity = StaticGravity;

        if (limits.minimumAspect.y > 0 && limits.maximumAspect.y > 0)
        {
            hints.flags |= PAspect;
            hints.min_aspect.x = limits.minimumAspect.x;
            hints.min_aspect.y = limits.minimumAspect.y;
            hints.max_aspect.x = limits.maximumAspect.x;
            hints.max_aspect.y = limits.maximumAspect.y;
        }
    }

    // JUCE writes the position alone on every move and its own limits (less the frame) before it.
    static void writeHints (::Display* display, ::Window window, XSizeHints* given)
    {
        auto& table = get();
        const auto [rules, peer] = table.find (window);

        if (rules == nullptr || given == nullptr)
            return table.jucesSetHints (display, window, given);

        auto hints = *given;
        completeHints (hints, rules->hints (*peer),
                       rules->positionToTell ({ given->x, given->y }, (given->flags & (USPosition | PPosition)) != 0));
        table.jucesSetHints (display, window, &hints);
    }

    // JUCE takes the frame it knows off the position; with static gravity the window manager keeps the
    // window's own area where it is asked to be, so ask for JUCE's bounds as they are.
    static void moveResize (::Display* display, ::Window window, int x, int y, unsigned int width, unsigned int height)
    {
        auto& table = get();
        const auto [rules, peer] = table.find (window);

        if (rules == nullptr)
            return table.jucesMoveResize (display, window, x, y, width, height);

        if (const auto frame = peer->getFrameSizeIfPresent())
        {
            const auto physical = frame->multipliedBy (peer->getPlatformScaleFactor());
            x += physical.getLeft();
            y += physical.getTop();
        }

        rules->lastPlace = { x, y, width, height };
        if (rules->isSettling())
            rules->settler->moveTo ({ x, y });

        // JUCE asks once more for the bounds it has when it paints after a pause. A window manager takes
        // that as the size to give back when the window leaves a maximised or full screen state (icewm), or
        // carries it out a pixel off (Window Maker): bounds the window has already are not asked for.
        if (rootGeometryOf (display, window) != juce::Rectangle<int> (x, y, (int) width, (int) height))
            table.jucesMoveResize (display, window, x, y, width, height);
    }

    static void map (::Display* display, ::Window window)
    {
        auto& table = get();
        table.jucesMap (display, window);

        if (const auto [rules, peer] = table.find (window); rules != nullptr && window != rules->shownWindow)
            rules->shown (window);
    }

    std::vector<X11WindowRules*> registered;
    SetHints jucesSetHints = nullptr;
    MoveResize jucesMoveResize = nullptr;
    Map jucesMap = nullptr;
};

namespace
{
    ::Display* juceDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
    }

    // Whether a window manager has taken the window in (ICCCM's WM_STATE), or there is none to.
    bool isManaged (::Display* display, ::Window window)
    {
        XWindowAttributes root {};
        const bool windowManagerRuns = XGetWindowAttributes (display, DefaultRootWindow (display), &root) != 0
                                       && (root.all_event_masks & SubstructureRedirectMask) != 0;
        const Atom state = XInternAtom (display, "WM_STATE", True);
        return ! windowManagerRuns || ! longsOf (display, window, state, state, 2).empty();
    }
}

X11WindowRules::X11WindowRules (juce::Component& w, HintsSource source) : window (w), hints (std::move (source))
{
    if (juceDisplay() == nullptr)
        return;

    auto& table = X11WindowRulesTable::get();
    table.install (*juce::X11Symbols::getInstance());
    table.registered.push_back (this);
}

X11WindowRules::~X11WindowRules()
{
    auto& registered = X11WindowRulesTable::get().registered;
    registered.erase (std::remove (registered.begin(), registered.end(), this), registered.end());
}

std::optional<juce::BorderSize<int>> X11WindowRules::requestFrameSize (int timeoutMs) const
{
    auto* display = juceDisplay();
    auto* peer = window.getPeer();
    const auto xWindow = peer != nullptr ? (::Window) peer->getNativeHandle() : 0;

    if (display == nullptr || xWindow == 0)
        return std::nullopt;

    const auto scale = peer->getPlatformScaleFactor();
    // Rounded up: a window kept inside the screen by the frame keeps all of it inside.
    const auto logical = [scale] (juce::BorderSize<int> physical)
    {
        const auto side = [scale] (int pixels) { return (int) std::ceil (pixels / scale); };
        return juce::BorderSize<int> (side (physical.getTop()), side (physical.getLeft()), side (physical.getBottom()),
                                      side (physical.getRight()));
    };

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const Atom request = XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", True);

    if (const auto known = frameExtentsOf (display, xWindow))
        return logical (*known);

    if (! windowManagerSupports (display, request))
        return std::nullopt;

    // A window manager may place the window while it works out the frame (openbox moves a window whose
    // size is off the ratio to the corner): ask for the place JUCE asked for once more.
    const auto putBack = [&]
    {
        if (lastPlace)
            X11WindowRulesTable::get().jucesMoveResize (display, xWindow, lastPlace->x, lastPlace->y, lastPlace->width,
                                                        lastPlace->height);
    };

    sendToWindowManager (display, xWindow, request);

    // The window manager answers by setting the property, usually within a round trip or two.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    do
    {
        XSync (display, False);
        if (const auto answered = frameExtentsOf (display, xWindow))
        {
            putBack();
            return logical (*answered);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    } while (juce::Time::getMillisecondCounterHiRes() < end);

    putBack();
    return std::nullopt;
}

juce::Point<int> X11WindowRules::positionToTell (juce::Point<int> given, bool givenByJuce) const
{
    if (givenByJuce || ! lastPlace)
        return given;
    return { lastPlace->x, lastPlace->y };
}

//==============================================================================
namespace
{
    constexpr int settleLookMs = 20;
    constexpr int keepAboveLookMs = 100;
    constexpr double retryRaiseMs = 1000.0;
}

void X11WindowRules::shown (unsigned long nativeWindow)
{
    shownWindow = nativeWindow;
    raisedOver = 0;
    settler.reset();

    // JUCE puts a new window at its place before it shows it.
    if (lastPlace)
        settler.emplace (juce::Point<int> (lastPlace->x, lastPlace->y), juce::Time::getMillisecondCounterHiRes());

    startTimer (settler ? settleLookMs : keepAboveLookMs);
}

void X11WindowRules::timerCallback()
{
    auto* peer = window.getPeer();

    // A window JUCE has replaced settles on its own when it is shown.
    if (peer == nullptr || (unsigned long) peer->getNativeHandle() != shownWindow || juceDisplay() == nullptr)
        stopTimer();
    else if (settler)
        settle (*peer);
    else
        keepAbove();
}

void X11WindowRules::settle (juce::ComponentPeer& peer)
{
    auto* display = juceDisplay();
    const auto xWindow = (::Window) shownWindow;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto place = rootGeometryOf (display, xWindow);
    if (! place)
        return;

    // Maximised, full screen or minimised, the window is where the system puts it.
    if (peer.isFullScreen() || peer.isMinimised())
        settler->stop();

    switch (settler->isDone() ? WindowPlaceSettler::Action::done
                              : settler->look (place->getPosition(), isManaged (display, xWindow),
                                               juce::Time::getMillisecondCounterHiRes()))
    {
        case WindowPlaceSettler::Action::wait:
            break;

        case WindowPlaceSettler::Action::move:
            XMoveWindow (display, xWindow, settler->toAsk().x, settler->toAsk().y);
            XFlush (display);
            break;

        case WindowPlaceSettler::Action::done:
            // Where it stands from now on, whatever JUCE asked for on the way.
            lastPlace->x = place->getX();
            lastPlace->y = place->getY();
            settler.reset();
            startTimer (keepAboveLookMs);
            break;
    }
}

void X11WindowRules::keepAbove()
{
    auto* display = juceDisplay();
    const auto xWindow = (::Window) shownWindow;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Not asked for, kept by the window manager, or never to be.
    if (! window.isAlwaysOnTop() || ! X11KeepAbove::isSupported (display) || X11KeepAbove::isKeptAbove (display, xWindow))
    {
        stopTimer();
        return;
    }

    // The window manager ignores the state: the window raises itself over another program's window that
    // came over it. One still over it just after may be one the window manager keeps above all others:
    // it is tried again only now and then.
    const auto over = X11KeepAbove::coveringWindow (display, xWindow);
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (over != 0 && (over != raisedOver || now - raisedAtMs >= retryRaiseMs))
    {
        XRaiseWindow (display, xWindow);
        XFlush (display);
        raisedOver = over;
        raisedAtMs = now;
    }
}
