// The start-up questions' input while the window is open: the console reads
// its answers through one of these, which handle the window's events
// meanwhile, so that the break keys end the program at once.
#pragma once

#include <cstddef>

// With the answers on standard input: read once it has something; the
// window's other keys wait for the key loop.
long read_answers(void*, char* into, size_t room);

// With the answers typed in the window, and at the terminal when standard
// input is one: each line handed over once finished.
long read_window_answers(void*, char* into, size_t room);
