#pragma once

// The environment names a display the window can open on: an X11 or a
// Wayland display here.
bool DisplayNamed();
