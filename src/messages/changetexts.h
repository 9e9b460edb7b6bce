#pragma once

#include "changes/collectionchanges.h"

#include <QString>

// What the window and the command line both say of the change list at a run's end.
namespace ChangeTexts {

// "前回の取得結果 /…/弁護士リスト_2026-04-01.csv との変更一覧: 新規 2件、抹消 1件、変更 3件,
// /…/弁護士リスト_2026-05-01_変更.csv", or why there is none.
QString ofRun(const RunChanges &changes, const RunReport &report);

} // namespace ChangeTexts
