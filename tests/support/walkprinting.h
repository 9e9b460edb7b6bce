/*
 * Gives QTest readable text for where a walk stands: nameOf names each step, and toString adds the
 * state's wait time or outcome.
 */
#pragma once

#include "driving/pagesteps.h"
#include "runoutcomeprinting.h"

#include <QByteArray>

namespace Walk {

inline const char *nameOf(Step step)
{
    switch (step) {
    case Step::SearchForm: return "SearchForm";
    case Step::SearchFormText: return "SearchFormText";
    case Step::SearchSent: return "SearchSent";
    case Step::SortSent: return "SortSent";
    case Step::ResultPage: return "ResultPage";
    case Step::ResultText: return "ResultText";
    case Step::DetailPage: return "DetailPage";
    case Step::DetailText: return "DetailText";
    }
    // Reached only for a value outside the listed steps, since each enumerator returns above.
    return "?";
}

// Lets QCOMPARE print where a walk stands.
inline char *toString(const State &state)
{
    QByteArray text;
    if (std::holds_alternative<Idle>(state)) {
        text = "Idle";
    } else if (const auto *at = std::get_if<At>(&state)) {
        text = QByteArray("At ") + nameOf(at->step);
    } else if (const auto *waiting = std::get_if<Waiting>(&state)) {
        text = QByteArray("Waiting until ") + QByteArray::number(waiting->until) + ", then " + nameOf(waiting->then);
    } else if (const auto *stopping = std::get_if<Stopping>(&state)) {
        // The outcome text comes from the global toString as a new[] buffer, freed with delete[]
        // once appended to text.
        char *outcome = ::toString(stopping->outcome);
        text = QByteArray("Stopping ") + outcome + " after " + nameOf(stopping->reading);
        delete[] outcome;
    } else if (const auto *finished = std::get_if<Finished>(&state)) {
        char *outcome = ::toString(finished->outcome);
        text = QByteArray("Finished ") + outcome;
        delete[] outcome;
    }
    // qstrdup allocates with new[], matching the delete[] that QTest uses on the strings toString
    // returns.
    return qstrdup(text.constData());
}

} // namespace Walk
