// The process entry: JUCE's standard start-up around the application object.
#include "BrisvoApplication.h"
#include "RegisterDeviceCallBacksMac.h"

#if TOLVA_SIMULATED_DEVICES
 #include <SimulatedWorld.h>
#endif

#if JUCE_LINUX
 #include "native/StandardDescriptors.h"

 #include <BrokenPipeGuard.h>
 #include <UserFolders.h>

 #include <cstdio>
#endif

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    // A launch that finds an instance running hands its command line over here, needing nothing else.
    auto* application = new BrisvoApplication();
#if TOLVA_SIMULATED_DEVICES
    // Without the system's device services the devices a user sees are simulated: give the world its
    // interface before the panel looks for it.
    sim::World::get().installDefaultDevices (tolvaVendorId);
#endif
    return application;
}

#if JUCE_LINUX
// JUCE's own main, after what must come before anything else runs.
int main (int argc, char* argv[])
{
    openClosedStandardDescriptors();
    guardAgainstBrokenPipes();
    // Before Xlib and JUCE read HOME, and before any thread starts.
    if (const auto homeProblem = UserFolders::settleHome(); ! homeProblem.empty())
        std::fprintf (stderr, "%s: %s\n", JUCE_APPLICATION_NAME_STRING, homeProblem.c_str());

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
#else
JUCE_MAIN_FUNCTION_DEFINITION
#endif
