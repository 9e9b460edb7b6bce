#pragma once

#include <functional>

class MainWindow;

// The program from its start to its end: one copy per logon, the main window,
// and SIGTERM or SIGINT taken as a confirmed close whatever dialog is open.
// shown runs once the main window is shown; tests drive the window from there.
// Gives the exit code: 1 when another copy runs or none can start, else 0.
int RunProgram(int &argc, char **argv, const std::function<void(MainWindow &)> &shown = {});
