#include "WindowLimitsKeeper.h"

WindowLimitsKeeper::WindowLimitsKeeper (juce::ResizableWindow& w, BorderBoundsConstrainer& c)
    : window (w),
      constrainer (c),
      lastFitting (w.getBounds()),
      rules (w, [&c] (const juce::ComponentPeer& peer) { return hintsFor (c, peer.getPlatformScaleFactor()); })
{
    window.addComponentListener (this);
}

WindowLimitsKeeper::~WindowLimitsKeeper()
{
    cancelPendingUpdate();
    window.removeComponentListener (this);
}

juce::Rectangle<int> WindowLimitsKeeper::bringBack (juce::ComponentBoundsConstrainer& c, juce::Rectangle<int> bounds,
                                                    juce::Rectangle<int> previous, juce::BorderSize<int> frame,
                                                    juce::Rectangle<int> screenArea)
{
    // The constrainer takes outer bounds, as JUCE hands them over; bounds set without a drag keep their place.
    auto outer = frame.addedTo (bounds);
    c.checkBounds (outer, frame.addedTo (previous), screenArea, false, false, false, false);
    return frame.subtractedFrom (outer);
}

WindowSizeHints WindowLimitsKeeper::hintsFor (const juce::ComponentBoundsConstrainer& c, double scale)
{
    const auto physical = [scale] (int width, int height)
    { return juce::Point<int> (juce::roundToInt (width * scale), juce::roundToInt (height * scale)); };

    // Every size the window may have lies in the ratio range, at any scale.
    const auto range = BorderBoundsConstrainer::ratioRange (c);
    return { physical (c.getMinimumWidth(), c.getMinimumHeight()), physical (c.getMaximumWidth(), c.getMaximumHeight()),
             range.lowest, range.highest };
}

void WindowLimitsKeeper::componentMovedOrResized (juce::Component&, bool, bool)
{
    // The keeper's own request is not yet a size the window has. Not from inside JUCE's handling of the
    // window's new bounds.
    if (! requesting)
        triggerAsyncUpdate();
}

void WindowLimitsKeeper::handleAsyncUpdate()
{
    auto* peer = window.getPeer();
    if (peer == nullptr || isMinimisedOrKiosk())
        return;

    const auto bounds = window.getBounds();
    const juce::Point<int> size (bounds.getWidth(), bounds.getHeight());
    const auto states = sizingStatesOf (*peer);
    statesLeaving &= states;

    if (BorderBoundsConstrainer::fits (constrainer, size))
    {
        lastFitting = bounds;
        sizeLeft.reset();
        return;
    }

    // A window manager that maximises or fills the screen past the limits holds the window at that size
    // whatever it asks for: the window leaves the state instead, and the window manager gives it back
    // the size it had before.
    if (states != 0 || window.isFullScreen())
    {
        leaveStates (states);
        sizeLeft = size;
        return;
    }

    // Still the size the window left (the state has gone before the size), or the window manager holds
    // the window at the size it was asked to leave.
    if (sizeLeft == size)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    const auto screenArea = display != nullptr ? display->userArea : juce::Rectangle<int>();

    // The frame the constrainer takes off, so the limits bind the content as they do for JUCE's own
    // resizes while that frame is the window's.
    sizeLeft = size;
    const juce::ScopedValueSetter<bool> ownRequest (requesting, true);
    window.setBounds (bringBack (constrainer, bounds, lastFitting, constrainer.frameBorder, screenArea));
}

void WindowLimitsKeeper::leaveStates (int states)
{
    // JUCE's own full screen goes through JUCE, which takes the window out of its states itself.
    if (window.isFullScreen())
    {
        statesLeaving |= states;
        const juce::ScopedValueSetter<bool> ownRequest (requesting, true);
        window.setFullScreen (false);
        return;
    }

    // Once for each state the window enters.
    if (const auto newStates = states & ~statesLeaving; newStates != 0)
    {
        // JUCE asks once more for the bounds it has when it paints after a pause: that paint comes now,
        // while the window has them, not once the window manager has begun to give the earlier ones back.
        window.getPeer()->performAnyPendingRepaintsNow();
        statesLeaving |= newStates;
        leaveSizingStates (*window.getPeer(), newStates);
    }
}

bool WindowLimitsKeeper::isMinimisedOrKiosk() const
{
    return window.isMinimised() || window.isKioskMode();
}
