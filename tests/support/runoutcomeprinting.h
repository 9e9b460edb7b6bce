/*
 * Gives QTest a toString overload for RunOutcome, so failed comparisons print the outcome's name.
 */
#pragma once

#include "driving/runvocabulary.h"

#include <QByteArray>

// Lets QCOMPARE print outcomes by name.
inline char *toString(RunOutcome outcome)
{
    // Any value outside the cases prints as "?"; QTest frees the qstrdup copy.
    const char *name = "?";
    switch (outcome) {
    case RunOutcome::Completed: name = "Completed"; break;
    case RunOutcome::Cancelled: name = "Cancelled"; break;
    case RunOutcome::Closing: name = "Closing"; break;
    case RunOutcome::NoResponse: name = "NoResponse"; break;
    case RunOutcome::WriteFailed: name = "WriteFailed"; break;
    case RunOutcome::Challenge: name = "Challenge"; break;
    case RunOutcome::ListNotFollowed: name = "ListNotFollowed"; break;
    case RunOutcome::AskedToWait: name = "AskedToWait"; break;
    }
    return qstrdup(name);
}
