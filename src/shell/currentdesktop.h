#pragma once

class QWindow;

// Moves a window on another virtual desktop to the one the user is on, so
// that it can come forward there: window managers do not switch desktops for
// a program's own activation. Only on X11; elsewhere nothing is done.
void MoveToCurrentDesktop(QWindow *window);
