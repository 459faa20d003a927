#include "OXVBorderBoundsConstrainer.h"

#include <cmath>
#include <numeric>

namespace
{
    // A ratio as a fraction with a fixed denominator, rounded towards `towards`, so the range never
    // reaches past the half pixel it stands for.
    juce::Point<int> asFraction (double ratio, double towards)
    {
        constexpr int denominator = 10000;
        const auto scaled = ratio * denominator;
        const auto numerator = (int) (towards > ratio ? std::ceil (scaled) : std::floor (scaled));
        const auto divisor = std::gcd (numerator, denominator);
        return { numerator / divisor, denominator / divisor };
    }

    // Whether width : height lies within the range, in whole numbers.
    bool within (juce::Point<int> size, const BorderBoundsConstrainer::RatioRange& range)
    {
        const auto cross = [size] (juce::Point<int> fraction)
        { return (juce::int64) size.x * fraction.y - (juce::int64) size.y * fraction.x; };
        return cross (range.lowest) >= 0 && cross (range.highest) <= 0;
    }
}

BorderBoundsConstrainer::RatioRange BorderBoundsConstrainer::ratioRange (const juce::ComponentBoundsConstrainer& c)
{
    const auto ratio = c.getFixedAspectRatio();
    if (ratio <= 0.0)
        return {};

    // A height rounded from a width lies at most half a pixel from the ratio's: w / (h - 0.5) at most.
    const auto tolerance = ratio / (2.0 * juce::jmax (1, c.getMinimumHeight()) - 1.0);
    return { asFraction (ratio - tolerance, ratio), asFraction (ratio + tolerance, ratio) };
}

bool BorderBoundsConstrainer::fits (const juce::ComponentBoundsConstrainer& c, juce::Point<int> size)
{
    if (size.x < c.getMinimumWidth() || size.x > c.getMaximumWidth() || size.y < c.getMinimumHeight()
        || size.y > c.getMaximumHeight())
        return false;

    const auto range = ratioRange (c);
    return range.lowest.y == 0 || within (size, range);
}

juce::Point<int> BorderBoundsConstrainer::largestWithin (const juce::ComponentBoundsConstrainer& c, juce::Point<int> available)
{
    if (fits (c, available))
        return available;

    // The widths that fit at a height: the limits', narrowed to the ratio range (empty when none does).
    const auto range = ratioRange (c);
    const auto widthsAt = [&] (int height)
    {
        auto widths = juce::Range<juce::int64> (c.getMinimumWidth(), c.getMaximumWidth() + 1);
        if (range.lowest.y > 0)
            widths = widths.getIntersectionWith (
                { (height * (juce::int64) range.lowest.x + range.lowest.y - 1) / range.lowest.y,
                  height * (juce::int64) range.highest.x / range.highest.y + 1 });
        return juce::Range<int> ((int) widths.getStart(), (int) widths.getEnd());
    };

    // The tallest height with room for a width, at its widest.
    for (auto height = juce::jmin (available.y, c.getMaximumHeight()); height >= c.getMinimumHeight(); --height)
        if (const auto widths = widthsAt (height); ! widths.isEmpty() && widths.getStart() <= available.x)
            return { juce::jmin (available.x, widths.getEnd() - 1), height };

    // Too small for any: the lowest height that has one, at its narrowest.
    for (auto height = c.getMinimumHeight(); height <= c.getMaximumHeight(); ++height)
        if (const auto widths = widthsAt (height); ! widths.isEmpty())
            return { widths.getStart(), height };

    return { c.getMinimumWidth(), c.getMinimumHeight() };
}

void BorderBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                           const juce::Rectangle<int>& limits, bool isStretchingTop,
                                           bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const auto requestedPosition = bounds.getPosition();

    auto inner = frameBorder.subtractedFrom (bounds);
    inner.removeFromTop (topStrip);

    // Bounds set without a drag keep a size that already fits: the base would round it again from
    // whichever side the previous bounds favour (the design size, when a stored state is restored), and
    // a window manager would round that once more, a pixel lost at every start.
    const bool isStretching = isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight;
    if (isStretching || ! fits (*this, { inner.getWidth(), inner.getHeight() }))
        juce::ComponentBoundsConstrainer::checkBounds (inner, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);

    const auto width = inner.getWidth() + frameBorder.getLeftAndRight();
    const auto height = inner.getHeight() + topStrip + frameBorder.getTopAndBottom();

    // A move keeps the requested place; a drag on an edge keeps the previous centre, each term halved
    // on its own.
    const auto position = isStretching
                              ? juce::Point<int> (previousBounds.getX() + previousBounds.getWidth() / 2 - width / 2,
                                                  previousBounds.getY() + previousBounds.getHeight() / 2 - height / 2)
                              : requestedPosition;

    bounds = { position.x, position.y, width, height };
}
