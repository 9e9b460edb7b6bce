#pragma once

#include <QString>

class QFileDevice;

// What the system said went wrong, in the user's words: Japanese for the
// failures a user meets (a full disk, a quota, a permission, a read-only file
// system, a name too long, a failing disk), and a number for the rest, never
// the system's English text.
QString SystemErrorText(int code);

// The same for a failure Qt reported on this file: Qt keeps only the system's
// text, so the code is found again from it.
QString FileErrorText(const QFileDevice &file);
