// The three standard descriptors at a program's start and its standard
// output at its end: every program opens /dev/null on a closed one before
// anything else can take its number, and checks that what it printed arrived.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that a
// file opened later never becomes standard input or output by accident.
// False when one stays closed (then the program should stop).
bool guard_standard_descriptors();

// Flushes and closes standard output; on a failed write says so on standard
// error as "PROGRAM: cannot write standard output: REASON" and returns false.
bool finish_standard_output(const char* program);
