#pragma once

#include "areas.h"
#include "directorysite.h"

#include <QStringList>

// Two editions of the imitation directory, for the change list between their
// collections: the later one with entries added, one removed, one moved.

// What a search of one class in one area lists, by id.
inline QStringList Hits(const SiteData &data, int category, const QString &area)
{
    return data.search(category, 0, area, {}, {});
}

struct Plan
{
    QString area;
    QString removed, moved; // ids
    QStringList added; // ids new in the later edition within the area
};

// A prefecture with a few entries, at least one of them new in the later
// edition, the smallest such one so the runs stay short.
inline Plan PlanFor(int category, const SiteOptions &earlier, const SiteOptions &later)
{
    const SiteData before = SiteData::generate(earlier.seed, earlier.lawyers, earlier.corporations);
    const SiteData after = SiteData::generate(later.seed, later.lawyers, later.corporations);
    QStringList prefectures;
    for (const Municipality &m : municipalities()) {
        if (!prefectures.contains(m.prefecture))
            prefectures.append(m.prefecture);
    }
    Plan best;
    qsizetype bestSize = 0;
    for (const QString &prefecture : prefectures) {
        const QStringList old = Hits(before, category, prefecture);
        QStringList added = Hits(after, category, prefecture);
        added.removeIf([&old](const QString &id) {
            return old.contains(id);
        });
        if (old.size() >= 3 && !added.isEmpty() && (best.area.isEmpty() || old.size() < bestSize)) {
            best = {prefecture, old[0], old[1], added};
            bestSize = old.size();
        }
    }
    return best;
}
