// Xlib reads every event that arrives while a request waits for its reply into a queue of its own, and
// JUCE takes events from that queue only when its connection turns readable. An event read that way (a
// window manager's new size for the window, read during a repaint's round trip) waits until the server
// next sends something, which may be never: JUCE would keep drawing the window for a size it no longer
// has. This hands such events to JUCE soon after they are read.
#pragma once

#include <juce_events/juce_events.h>

class QueuedXEvents : private juce::Timer
{
public:
    // Looks every `intervalMs` on the message thread; does nothing without an open X connection.
    explicit QueuedXEvents (int intervalMs = 20);
    ~QueuedXEvents() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (QueuedXEvents)
};
