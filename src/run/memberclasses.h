#pragma once

#include "extraction/csvoutput.h"

#include <QStringList>

// The member classes of a mode, in the order of the window's list and of the
// directory's search form.
const QStringList &MemberClassNames(CsvMode mode);
