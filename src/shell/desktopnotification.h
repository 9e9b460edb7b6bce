#pragma once

// The notice lives with the platform's services, where the command line reaches it without widgets.
#include "platform/desktopnotification.h"
