// A relative file name made absolute against the working folder's path, once
// at start, so that the name goes on leading to the same place when the
// working folder is deleted and made again under its path.
#pragma once

#include <limits.h>

// Writes name's absolute form into into: name itself when it is absolute, else
// the working folder's path, a slash and name. The working folder's path is the
// one the shell keeps in PWD when that is absolute and names the working folder
// (a folder reached through a symbolic link keeps the name the user gave it),
// else the system's. False (into then means nothing) for an empty name, when
// the path cannot be had or when the whole does not fit.
bool absolute_name(const char* name, char (&into)[PATH_MAX]);
