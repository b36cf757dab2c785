// The three standard descriptors at a program's start and its standard
// output at its end: every program opens /dev/null on a closed one before
// anything else can take its number, and checks that what it printed arrived;
// a job in the background leaves its terminal alone.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that a
// file opened later never becomes standard input or output by accident, and
// remembers that standard output was closed. False when one stays closed
// (then the program should stop).
bool guard_standard_descriptors();

// Whether standard output was closed when the program started: what it would
// write there is lost, and a program asked to write there fails.
bool standard_output_was_closed();

// Flushes and closes standard output; on a failed write, or when it was
// closed at the start, says so on standard error as "PROGRAM: cannot write
// standard output: REASON" and returns false.
bool finish_standard_output(const char* program);

// Whether fd is the controlling terminal and another process group holds
// its foreground: the program is a job in the background, which its
// terminal stops when it reads there (or, with stty tostop, writes there).
bool in_background_of_terminal(int fd);

// Writes text to standard output, except when that is the terminal of a
// job in the background and the terminal stops such a job's writes (stty
// tostop): the window shows the prompts then, and the job is not stopped.
// SIGTTOU is held off from the look at the terminal through the write, so a
// job moved to the background in between is not stopped there either. A
// failed write (a closed pipe, a full disk) leaves only standard output's
// error flag set.
void write_prompt(const char* text);
