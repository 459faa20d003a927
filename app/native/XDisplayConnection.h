// JUCE's connection to the X display that DISPLAY names, opened once, before anything else of the
// program needs it, with a reason for the user when it can't be had. Left to itself, JUCE guesses a
// display where none is named, goes on without one and fails at the first window it places, goes on
// with a screen it cannot draw on, and waits for ever on a server that does not answer; all silently.
#pragma once

#include <optional>
#include <string>

// Opens JUCE's connection; nothing when the program can use it, else why not, as a line for the user
// ("cannot open the X display ":3" (set DISPLAY to a running X server)"): DISPLAY unset or empty, no
// server there, a server that refused the connection, no file descriptor left. A server that does not
// answer within `answerTimeoutSeconds`, or a screen without the colours JUCE draws in, ends the process
// at once with its line and status 1. Call once, on the message thread, before anything is set up.
std::optional<std::string> openDisplayConnection();

// How long the server may take to let the program in and answer what JUCE asks of it at start.
constexpr unsigned int answerTimeoutSeconds = 5;
