/*
 * True when either DISPLAY or WAYLAND_DISPLAY is set and not empty.
 */
#include "platform/desktopsession.h"

#include <QtGlobal>

bool DisplayNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
