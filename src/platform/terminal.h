#pragma once

#include <cstdio>

// The stream goes to a terminal.
bool IsTerminal(std::FILE *stream);
// The terminal takes "\r" and the erase to the end of the line, so one line
// can be redrawn in place: any but a "dumb" one, which $TERM names.
bool TerminalRedrawsLines();
// The width of the stream's terminal: its window size, else $COLUMNS; 0
// when neither says.
int TerminalColumns(std::FILE *stream);
