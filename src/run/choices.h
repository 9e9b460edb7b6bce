#pragma once

#include "extraction/csvoutput.h"

#include <QStringList>

// The choices of a run as the window lists them.

// The member classes of a mode, in the order of the window's list and of the
// directory's search form.
const QStringList &MemberClassNames(CsvMode mode);

// The six output orders, in the order of the window's buttons.
const QStringList &SortOrderNames();
