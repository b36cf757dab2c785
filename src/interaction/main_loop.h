// The program's start-up and its key loop: every command key changes the
// View and redraws the whole picture; Esc ends the loop.
#pragma once

#include "platform/platform.h"

// Exit status after Esc: the key's own code, as the program has always ended.
constexpr int ESC_STATUS = 27;
// Exit status after a break key (Ctrl-C or the close button).
constexpr int BREAK_STATUS = 130;

// Follows each definition file by its name, clears the screen, traces the
// curves in turn, draws the grid when it is on, and the legend over all when
// there are several files.
void redraw();

// Runs the key loop until Esc (ESC_STATUS) or a break key (BREAK_STATUS).
int run_key_loop(const Platform& platform);

// Start-up up to the first redraw: builds the function table, opens and
// clears the display, and runs the settings dialogue with its prompts and
// answers drawn on the cleared raster. False, with a message on standard
// error, when the display cannot be opened.
bool start_up(const Platform& platform);

// Start-up and the key loop: start_up (NO_DISPLAY_STATUS when it fails), the
// first redraw, which wipes the dialogue, and the loop. Returns the exit status.
int main_loop(const Platform& platform);
