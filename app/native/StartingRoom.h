// Whether the process has room to start: the threads it runs beside the message thread, the memory its
// window takes and the file descriptors it holds. Where one runs out on the way (`ulimit -u`, `-v`,
// `-n`), JUCE and the libraries under it do not say so: a thread that does not start leaves its work
// undone, an allocation that fails is written through and the start ends in a crash, a font that cannot
// be opened leaves the panel without its text. Asked first, the answer is a line for the user instead.
#pragma once

#include <optional>
#include <string>

// What is missing, as a reason for the user ("not enough memory to start"), or nothing when the
// program's threads and memory fit. Call before the program starts a thread of its own.
std::optional<std::string> missingRoomToStart();
