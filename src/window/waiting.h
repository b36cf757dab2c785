// Waiting for the window, the program's change watch and (for the questions)
// standard input together, and the key read over it.
#pragma once

#include "window/sdl_state.h"

// Takes one event SDL holds; false when it holds none. One at a time, so
// that the codes of one event always find room in an empty queue.
bool handle_pending_event();

// Sleeps until the window, a followed file (through the program's change
// watch) or (when extra_fd is not -1) another descriptor has something; true
// when extra_fd is readable. A change seen is noted in file_changed.
bool wait_for_input(int extra_fd);

// The Platform's read_key and poll_key.
int read_key(void*);
int poll_key(void*);

// The X connection behind the window, or null when SDL uses another driver.
XDisplay* x_display_of(SDL_Window* window);
