#include "BrisvoApplication.h"

#include "MainComponent.h"
#include "StartFailure.h"

#include <MessageThreadLock.h>

namespace
{
    juce::PropertiesFile* settingsOf (MainComponent* panel)
    {
        return panel != nullptr ? panel->appProperties.getUserSettings() : nullptr;
    }

    void storeWindowPosition (MainComponent* panel, const juce::String& state)
    {
        if (auto* settings = settingsOf (panel))
            settings->setValue (BrisvoApplication::windowPositionKey, state);
    }

    // The panel's mean colour: what shows of the window around the panel looks part of it.
    juce::Colour meanColourOf (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        double red = 0.0, green = 0.0, blue = 0.0;

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                red += c.getFloatRed();
                green += c.getFloatGreen();
                blue += c.getFloatBlue();
            }

        const auto count = juce::jmax (1, pixels.width * pixels.height);
        return juce::Colour::fromFloatRGBA ((float) (red / count), (float) (green / count), (float) (blue / count), 1.0f);
    }
}

//==============================================================================
BrisvoApplication::BrisvoApplication()
{
    // One instance per user: a launch that finds this user's instance running hands its command line
    // over through our channel and ends in initialise.
    handedOver = SingleInstanceChannel::sendToRunningInstance (getCommandLineParameters());

#if JUCE_LINUX
    // Before the first thread of the program starts (the simulated devices start one once this returns).
    if (! handedOver)
        missingRoom = missingRoomToStart();
#endif
}

BrisvoApplication::~BrisvoApplication()
{
#if JUCE_LINUX
    displayLossHandler.reset();
    windowState.reset();
#endif
    instanceChannel.reset();
    mainWindow.reset();
#if JUCE_LINUX
    queuedXEvents.reset();
    quitSignals.reset();
#endif
}

// Both come from the build (project() in the top CMakeLists.txt).
const juce::String BrisvoApplication::getApplicationName()
{
    return JUCE_APPLICATION_NAME_STRING;
}
const juce::String BrisvoApplication::getApplicationVersion()
{
    return JUCE_APPLICATION_VERSION_STRING;
}
bool BrisvoApplication::moreThanOneInstanceAllowed()
{
#if JUCE_LINUX
    // JUCE's lock here is one file in /var/tmp for every user of the machine (the first user's file
    // shuts every other user out) and its hand-over is empty. The per-user channel keeps the rule
    // instead: a second launch of the same user hands its command line over and ends.
    return true;
#else
    return false;
#endif
}

bool BrisvoApplication::isResetSwitch (const juce::String& parameters)
{
    return parameters.equalsIgnoreCase ("/default") || parameters.equalsIgnoreCase ("/defaults");
}

void BrisvoApplication::initialise (const juce::String& commandLine)
{
    // Another instance holds the command line already: this launch needed no display for that.
    if (handedOver)
    {
        quit();
        return;
    }

#if JUCE_LINUX
    if (missingRoom)
        return endStart (*missingRoom);

    if (const auto why = openDisplayConnection())
        return endStart (*why);

    // A display lost from here on ends the process; the channel goes first, so nothing is left behind.
    displayLossHandler = std::make_unique<XConnectionLossHandler> ([this] { saveBeforeDisplayLost(); });

    quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });
    if (const auto& failure = quitSignals->getSetUpFailure(); ! failure.empty())
        return endStart ("cannot watch for quit signals (" + failure + ")");

    queuedXEvents = std::make_unique<QueuedXEvents>();
#endif

    // Listening starts before the window is built, so an early second launch is not lost.
    instanceChannel =
        std::make_unique<SingleInstanceChannel> ([this] (const juce::String& line) { anotherInstanceStarted (line); });

    if (const auto failure = instanceChannel->getSetUpFailure(); ! failure.empty())
    {
        instanceChannel.reset();
        return endStart ("cannot listen for a second launch (" + failure + ")");
    }

    // Two launches at the same moment: the one that could not take the channel hands over instead.
    if (! instanceChannel->isListening()
        && SingleInstanceChannel::sendToRunningInstance (commandLine, SingleInstanceChannel::lostRaceHandOverTimeoutMs))
    {
        instanceChannel.reset();
        quit();
        return;
    }

    const bool reset = isResetSwitch (commandLine);
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " v" + getApplicationVersion(), reset);
#if JUCE_LINUX
    windowState = std::make_unique<WindowStateCache> (*mainWindow,
                                                      [window = mainWindow.get()] { return window->getStateToStore(); });
#endif

    // The factory values go to a visible window.
    if (auto* panel = mainWindow->getPanel(); panel != nullptr && reset)
    {
        panel->setFactoryDefaults();
        storeWindowPosition (panel, {});
    }
}

void BrisvoApplication::endStart (const std::string& reason)
{
    reportStartFailure (reason);
    setApplicationReturnValue (startFailureStatus);
    quit();
}

void BrisvoApplication::shutdown()
{
    // No device event waits any longer for a message thread that will not serve it.
    MessageThreadLock::releaseWaiting();

    // The settings first, from what the program knows: a session that ends takes the X server away (or
    // stops it) meanwhile, and a request to a server that has gone never returns, or ends the process.
    saveSettings (lastWindowState());
    instanceChannel.reset();

#if JUCE_LINUX
    windowState.reset();
#endif
    // A display lost while the window goes ends the process, with everything saved.
    mainWindow.reset();
}

void BrisvoApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    auto* panel = mainWindow != nullptr ? mainWindow->getPanel() : nullptr;

    if (panel == nullptr)
        return;

    // A reset keeps the window where it is; the panel is centred in it.
    if (isResetSwitch (commandLine))
    {
        panel->setFactoryDefaults();
        storeWindowPosition (panel, {});
        panel->centreWithSize (panel->getWidth(), panel->getHeight());
    }

    panel->setVisible (true);
    mainWindow->setVisible (true);
    juce::Process::makeForegroundProcess();
    // Bringing the process forward does nothing here: raise and focus the window itself.
    mainWindow->toFront (true);
}

void BrisvoApplication::systemRequestedQuit()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

juce::String BrisvoApplication::lastWindowState() const
{
#if JUCE_LINUX
    return windowState != nullptr ? windowState->get() : juce::String();
#else
    return mainWindow != nullptr ? mainWindow->getStateToStore() : juce::String();
#endif
}

void BrisvoApplication::saveSettings (const juce::String& windowStateToStore)
{
    auto* panel = mainWindow != nullptr ? mainWindow->getPanel() : nullptr;
    if (panel == nullptr)
        return;

    // What the panel's teardown would store, written now.
    storeWindowPosition (panel, windowStateToStore);
    if (panel->hidDevice != nullptr)
        panel->saveProperties();
    panel->appProperties.saveIfNeeded();
}

#if JUCE_LINUX
void BrisvoApplication::saveBeforeDisplayLost()
{
    instanceChannel.reset();

    // The process ends right after; nothing here may ask the X server.
    if (windowState != nullptr)
        saveSettings (windowState->get());
}
#endif

//==============================================================================
// Built off the desktop and put there once, at its final place: on X11 JUCE shows a desktop window each
// time it rebuilds it for the native title bar or a resizer, hidden or not, so a window built on the
// desktop would flash at 0,0 before it moved.
BrisvoApplication::MainWindow::MainWindow (const juce::String& name, bool reset)
    : juce::DocumentWindow (name, juce::Colours::lightgrey, juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    // The window takes the panel's size once; from then on the window decides the panel's.
    setContentOwned (new MainComponent(), true);
    setContentOwned (getContentComponent(), false);
    setBackgroundColour (meanColourOf (getPanel()->backgroundImage));

    constrainer = std::make_unique<BorderBoundsConstrainer>();
    setConstrainer (constrainer.get());
    constrainer->topStrip = 0;
    constrainer->setFixedAspectRatio (320.0 / 290.0);
    constrainer->setSizeLimits (219, 198, 640, 580);

#if JUCE_LINUX
    // Before the window has a peer: every hint and move JUCE makes for it follows the limits.
    limitsKeeper = std::make_unique<WindowLimitsKeeper> (*this, *constrainer);
#endif

    const auto stored = restoreWindowState (reset);
    addToDesktop();
    placeWithinReach (stored.frame);
    paintBeforeShown();
    setVisible (true);

    if (stored.maximised)
        setFullScreen (true);
}

BrisvoApplication::MainWindow::~MainWindow()
{
#if JUCE_LINUX
    limitsKeeper.reset();
#endif
    // The window and its peer keep a pointer to the constrainer: detach it before it goes.
    setConstrainer (nullptr);
    constrainer.reset();
}

StoredWindowState BrisvoApplication::MainWindow::restoreWindowState (bool reset)
{
    auto* settings = settingsOf (getPanel());

    if (settings != nullptr && reset)
        settings->setValue (windowPositionKey, juce::String());

    const auto state = settings != nullptr ? settings->getValue (windowPositionKey, {}) : juce::String();
    auto stored = StoredWindowState::parse (state);

    setResizable (true, true);

    // The window's own area goes where it was (the window manager puts the frame around it), in its
    // normal size; a maximised window is maximised again once it is shown.
    if (! restoreWindowStateFromString (stored.placement) || reset)
    {
        // Nothing usable stored, or a reset: 320 by 290, centred on the main display.
        setBounds (getX(), getY(), 320, 290);
        centreWithSize (getWidth(), getHeight());
        stored = {};
    }

    return stored;
}

void BrisvoApplication::MainWindow::placeWithinReach (std::optional<juce::BorderSize<int>> storedFrame)
{
    // The frame the window will have: as the window manager reports it before the window is shown, else
    // as it was when the state was stored (parsing dropped an implausible one). Any X client can set
    // what the window manager reports.
    auto frame = frameBeforeShown();
    if (! frame || ! WindowPlacement::isPlausibleFrame (*frame))
        frame = storedFrame;

    if (frame)
        constrainer->frameBorder = *frame;

    setBounds (WindowPlacement::reachable (getBounds(), frame.value_or (juce::BorderSize<int>()),
                                           juce::Desktop::getInstance().getDisplays(), desktopWorkArea()));
}

void BrisvoApplication::MainWindow::paintBeforeShown()
{
#if JUCE_LINUX
    // At its first paint JUCE asks again for the bounds it knows by then, which may be a place the window
    // manager passed the window through while framing it (KDE's frame stands at the screen's corner for a
    // moment). Painted once before it is shown, the window has nothing to ask later.
    if (auto* peer = getPeer())
    {
        peer->repaint (getLocalBounds());
        peer->performAnyPendingRepaintsNow();
    }
#endif
}

std::optional<juce::BorderSize<int>> BrisvoApplication::MainWindow::frameBeforeShown() const
{
#if JUCE_LINUX
    return limitsKeeper->requestFrameSize (frameRequestTimeoutMs);
#else
    auto* peer = getPeer();
    return peer != nullptr ? peer->getFrameSizeIfPresent() : std::nullopt;
#endif
}

std::optional<juce::Rectangle<int>> BrisvoApplication::MainWindow::desktopWorkArea()
{
#if JUCE_LINUX
    if (const auto physical = ::desktopWorkArea())
        return juce::Desktop::getInstance().getDisplays().physicalToLogical (*physical);
#endif
    return std::nullopt;
}

void BrisvoApplication::MainWindow::closeButtonPressed()
{
    storeWindowPosition (getPanel(), getStateToStore());
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void BrisvoApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();

    auto* content = getContentComponent();
    if (content == nullptr || constrainer == nullptr)
        return;

    const auto area = content->getBounds();
    const auto size = BorderBoundsConstrainer::largestWithin (*constrainer, { area.getWidth(), area.getHeight() });
    content->setBounds (area.withSizeKeepingCentre (size.x, size.y));
}

juce::String BrisvoApplication::MainWindow::getStateToStore()
{
    auto state = getWindowStateAsString();
    auto* content = getContentComponent();

    if (content == nullptr || isFullScreen() || content->getBounds() == getLocalBounds())
        return state;

    // "x y w h" come first, before the frame JUCE adds on Linux.
    auto tokens = juce::StringArray::fromTokens (state, false);
    tokens.removeEmptyStrings();
    tokens.removeRange (0, 4);
    tokens.insert (0, (content->getBounds() + getPosition()).toString());
    return tokens.joinIntoString (" ");
}

MainComponent* BrisvoApplication::MainWindow::getPanel() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}
