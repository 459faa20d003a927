// Kept apart from the JUCE side: Xlib's macros clash with other headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "QueuedXEvents.h"
#include "X11Properties.h"

QueuedXEvents::QueuedXEvents (int intervalMs)
{
    startTimer (intervalMs);
}

QueuedXEvents::~QueuedXEvents()
{
    stopTimer();
}

void QueuedXEvents::timerCallback()
{
    auto* display = juceDisplayIfOpen();
    if (display == nullptr)
        return;

    int queued = 0;
    {
        // Counts what Xlib holds already, without a word to the server: a lost connection stays unnoticed.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = XEventsQueued (display, QueuedAlready);
    }

    // JUCE's own handler of the connection, as when it turns readable: it takes every queued event.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}
