// Keeps the main window's content area, the part inside the native frame, within its size limits and
// aspect ratio, and makes a user's resize grow or shrink the window about its previous centre.
//
// Pixels are whole, so most sizes can only come near the ratio: at the smallest height the nearest one
// lies up to half a pixel off it. So a size is taken as at the ratio when its width-to-height ratio lies
// within that half pixel's range, as two fractions. One rule for every part of the program: the
// constrainer keeps it, the window keeps it whoever resizes the window, and the window manager is told
// the same fractions, so it leaves every size the window asks for as it is.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BorderBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    BorderBoundsConstrainer() = default;
    ~BorderBoundsConstrainer() override = default;

    // JUCE hands over the window's outer bounds, frame included: the frame comes off before the base's
    // limits and ratio are applied and goes back on afterwards.
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    // The lowest and highest width-to-height ratio a size may have, as fractions (width : height):
    // the fixed ratio less and plus half a pixel of height at the smallest height the limits allow.
    // Both 0 : 0 without a fixed ratio.
    struct RatioRange
    {
        juce::Point<int> lowest, highest;
    };
    static RatioRange ratioRange (const juce::ComponentBoundsConstrainer& constrainer);

    // Whether a content size lies within the limits and the ratio range.
    static bool fits (const juce::ComponentBoundsConstrainer& constrainer, juce::Point<int> size);

    // The largest size that fits and is no larger either way than `available`; where none is, the
    // smallest that fits.
    static juce::Point<int> largestWithin (const juce::ComponentBoundsConstrainer& constrainer, juce::Point<int> available);

    // The native frame on each side, taken once by the owner when the window is built.
    juce::BorderSize<int> frameBorder;
    // Height of a strip at the top of the content area that the limits and the ratio leave out.
    int topStrip = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorderBoundsConstrainer)
};
