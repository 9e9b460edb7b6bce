/*
 * Picks the sentence about the change list for a run's end from the kind of change result. When
 * the file was not whole, it tells a completed run apart from an unfinished one.
 */
#include "messages/changetexts.h"

namespace ChangeTexts {

QString ofRun(const RunChanges &changes, const RunReport &report)
{
    switch (changes.kind) {
    case RunChanges::Kind::Written:
        return QStringLiteral("前回の取得結果 %1 との変更一覧: %2, %3")
            .arg(changes.earlier, changes.written.counts(), changes.written.output);
    case RunChanges::Kind::NotWhole:
        // Why the file is not whole the end says already.
        return report.outcome == RunOutcome::Completed
                   ? QStringLiteral("ファイルが完全ではないため、変更一覧は作りませんでした")
                   : QStringLiteral("取得を最後まで終えていないため、変更一覧は作りませんでした");
    case RunChanges::Kind::NoPrevious:
        return QStringLiteral("同じフォルダーに前回の取得結果がないため、変更一覧は作りませんでした");
    case RunChanges::Kind::Failed:
        return QStringLiteral("変更一覧は作りませんでした: ") + changes.problem;
    }
    // Reached only for a kind outside the listed cases, and gives an empty text.
    return {};
}

} // namespace ChangeTexts
