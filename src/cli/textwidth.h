#pragma once

#include <QString>

// Text as a terminal draws it: a Japanese character takes two columns.

// Columns the text takes.
int DisplayWidth(const QString &text);
// The most of text that fits maxColumns, cut between characters.
QString CutToColumns(const QString &text, int maxColumns);
// Help text in lines of at most columns: a line too long breaks at a space or
// between Japanese characters (never before "、" or "）", never after "（"),
// and goes on under where its text began (an option's description, an exit
// code's meaning). Lines that a narrower layout broke before are joined first.
QString FitToColumns(const QString &text, int columns);
