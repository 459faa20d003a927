// Keeps a desktop window within its constrainer's size limits and aspect ratio whoever resizes it. JUCE
// applies the constrainer only to resizes it makes itself and tells the window manager only the minimum
// and maximum size, which it drops whenever it moves the window. So every size hint JUCE writes for the
// window carries all of them (see X11WindowRules), and a size that still arrives outside them (from a
// window manager that ignores the hints or from another program) is brought within them once, where
// the window manager put the window. A window manager that maximises the window or fills the screen
// with it past the limits ignores any size the window asks for there, so the window leaves that state
// instead, once each time it enters it. A size the window manager holds the window at whatever it asks
// (a tiling one) is left as it is: the window draws its content at the largest size within the limits.
#pragma once

#include "OXVBorderBoundsConstrainer.h"
#include "X11WindowRules.h"
#include "X11WindowState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class WindowLimitsKeeper : private juce::ComponentListener,
                           private juce::AsyncUpdater
{
public:
    // What the window does about each size it is given, which it remembers, so that it asks once.
    class Answers
    {
    public:
        enum class Answer
        {
            none,
            // Ask the window manager to take the window out of `states` (or JUCE out of its full screen).
            leaveStates,
            // Ask for a size within the limits.
            bringWithin
        };

        struct Step
        {
            Answer answer = Answer::none;
            int states = 0;
        };

        // A new size, whether it keeps the limits, the sizing states the window manager publishes with it,
        // and whether JUCE itself holds the window in full screen.
        Step to (juce::Point<int> size, bool fits, int states, bool jucesFullScreen);

    private:
        // The states the window was asked to leave, until it has left them.
        int statesLeaving = 0;
        // The last size outside the limits the window asked to leave, by leaving a state or by asking for a
        // size within them: until another comes, the window manager has not answered, or holds the window.
        std::optional<juce::Point<int>> sizeLeft;
    };

    // Both must outlive the keeper.
    WindowLimitsKeeper (juce::ResizableWindow& window, BorderBoundsConstrainer& constrainer);
    ~WindowLimitsKeeper() override;

    // Content bounds that arrived off the limits, brought within them at the same place. `previous` are
    // the last bounds within them, whose proportions decide which side is kept; `frame` is the native
    // frame around the content.
    static juce::Rectangle<int> bringBack (juce::ComponentBoundsConstrainer& constrainer, juce::Rectangle<int> bounds,
                                           juce::Rectangle<int> previous, juce::BorderSize<int> frame,
                                           juce::Rectangle<int> screenArea);

    // The hints for the window, with the limits scaled to physical pixels.
    static WindowSizeHints hintsFor (const juce::ComponentBoundsConstrainer& constrainer, double scale);

    // The window's native frame before it is first shown, from a window manager that tells it.
    std::optional<juce::BorderSize<int>> requestFrameSize (int timeoutMs) const
    {
        return rules.requestFrameSize (timeoutMs);
    }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    // Looks at the window's size and states once the size has changed.
    void handleAsyncUpdate() override;

    // Minimised and kiosk windows keep whatever size the system gives them.
    bool isMinimisedOrKiosk() const;

    juce::ResizableWindow& window;
    BorderBoundsConstrainer& constrainer;
    // The last bounds that kept the limits: their proportions decide which side a size brought back keeps.
    juce::Rectangle<int> lastFitting;
    Answers answers;
    // JUCE takes the bounds the keeper asks for as the window's at once, before the window manager answers.
    bool requesting = false;
    // Completes every size hint JUCE writes for the window.
    X11WindowRules rules;

    JUCE_DECLARE_NON_COPYABLE (WindowLimitsKeeper)
};
