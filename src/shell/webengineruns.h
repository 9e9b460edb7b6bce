#pragma once

#include "frmmain.h"

class BrowserProfile;

// Runs whose two browsers are Qt WebEngine views on profile, placed in the
// window just outside its visible area, where the browser controls always sat.
RunFactory WebEngineRuns(const BrowserProfile &profile);
