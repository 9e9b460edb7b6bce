#pragma once

// Progress on the program's taskbar button, through the Unity launcher
// entry signal that KDE Plasma, Ubuntu Dock and Dash to Dock understand.
// Without a session bus nothing is shown and nothing fails.
class TaskbarProgress
{
public:
    void setProgress(int value, int maximum);
};
