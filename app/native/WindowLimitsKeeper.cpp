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

WindowLimitsKeeper::Answers::Step WindowLimitsKeeper::Answers::to (juce::Point<int> size, bool fits, int states, bool jucesFullScreen)
{
    // Back within the limits: whatever the window manager still publishes, the states were left.
    if (fits)
    {
        statesLeaving = 0;
        sizeLeft.reset();
        return {};
    }

    // A window manager that maximises or fills the screen past the limits holds the window at that size
    // whatever it asks for: the window leaves the state instead, once for each state it enters, and the
    // window manager gives it back the size it had before.
    statesLeaving &= states;
    if (states != 0 || jucesFullScreen)
    {
        sizeLeft = size;
        const auto newStates = states & ~statesLeaving;
        statesLeaving |= newStates;
        return newStates != 0 || jucesFullScreen ? Step { Answer::leaveStates, newStates } : Step {};
    }

    // Still the size the window left (the state has gone before the size), or the window manager holds
    // the window at the size it was asked to leave.
    if (sizeLeft == size)
        return {};

    sizeLeft = size;
    return { Answer::bringWithin };
}

void WindowLimitsKeeper::handleAsyncUpdate()
{
    auto* peer = window.getPeer();
    if (peer == nullptr || isMinimisedOrKiosk())
        return;

    const auto bounds = window.getBounds();
    const juce::Point<int> size (bounds.getWidth(), bounds.getHeight());
    const auto fits = BorderBoundsConstrainer::fits (constrainer, size);
    if (fits)
        lastFitting = bounds;

    const auto step = answers.to (size, fits, sizingStatesOf (*peer), window.isFullScreen());

    // JUCE takes the window out of its own full screen itself.
    const juce::ScopedValueSetter<bool> ownRequest (requesting, true);
    if (step.answer == Answers::Answer::leaveStates && window.isFullScreen())
    {
        window.setFullScreen (false);
    }
    else if (step.answer == Answers::Answer::leaveStates)
    {
        // JUCE asks once more for the bounds it has when it paints after a pause: that paint comes now,
        // while the window has them, not once the window manager has begun to give the earlier ones back.
        peer->performAnyPendingRepaintsNow();
        leaveSizingStates (*peer, step.states);
    }
    else if (step.answer == Answers::Answer::bringWithin)
    {
        // The frame the constrainer takes off, so the limits bind the content as they do for JUCE's own
        // resizes while that frame is the window's.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
        const auto screenArea = display != nullptr ? display->userArea : juce::Rectangle<int>();
        window.setBounds (bringBack (constrainer, bounds, lastFitting, constrainer.frameBorder, screenArea));
    }
}

bool WindowLimitsKeeper::isMinimisedOrKiosk() const
{
    return window.isMinimised() || window.isKioskMode();
}
