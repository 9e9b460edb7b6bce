#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The stream goes to a terminal.
bool IsTerminal(std::FILE *stream);
// The terminal takes "\r" and the erase to the end of the line, so one line
// can be redrawn in place: any but a "dumb" one, which $TERM names.
bool TerminalRedrawsLines();
// The width of the stream's terminal: its window size, else $COLUMNS; 0
// when neither says.
int TerminalColumns(std::FILE *stream);

// The encoding the user's locale gives the terminal (EUC-JP, say), taken
// before Qt sets up its own UTF-8: call first thing in main.
void TakeTerminalEncoding();
// A command-line argument, and text for the terminal, in that encoding;
// what it cannot show becomes "?".
QString FromTerminal(const char *argument);
QByteArray ToTerminal(const QString &text);
