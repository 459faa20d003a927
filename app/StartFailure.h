// A start that cannot go on tells the user why in one line on standard error, "Tolva USB: <reason>",
// and the program ends with status 1.
#pragma once

#include <string>

constexpr int startFailureStatus = 1;

// The whole line, newline included.
std::string startFailureLine (const std::string& reason);

// Writes the line in one piece.
void reportStartFailure (const std::string& reason);
