// A program started with standard input, output or error closed (`TolvaUSB 2>&-`, as some launchers
// start programs) finds those numbers free, and the next descriptor it opens takes one: the X
// connection, say, which then receives every line meant for standard error, and waits for ever at
// exit for replies to that garbage.
#pragma once

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null. Call first thing in main.
void openClosedStandardDescriptors();
