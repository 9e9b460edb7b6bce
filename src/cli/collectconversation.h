#pragma once

#include "changes/collectionchanges.h"
#include "cli/collectcommand.h"
#include "run/acquisitionrun.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What "lodorin collect" says of a run on its terminal, and the code it ends
// with: the window's texts on one line each, and an end line of its own.
namespace CollectConversation {

// A text of the window on one line of the terminal.
QString oneLine(QString text);
// The lines after a run: the window's notice, what to do next, and the end line
// "完了: 1934行, 読み込めなかったページ 0件, /home/user/弁護士リスト.csv"; a run
// that can go on says at its end how, and one that completed but is not whole
// says why. The change list asked for, when it was, ends the end line, its
// notes on lines of their own before it.
QStringList endLines(const RunReport &report, const std::optional<RunChanges> &changes = std::nullopt);
// The desktop's notice of the run's end: a headline and the end line.
std::pair<QString, QString> notice(const RunReport &report, const QString &endLine);
// Why --resume starts a new run though a run of these conditions was left, when it does.
QString newRunInstead(const StartDecision &decision);
// A completed run that is not whole has a code of its own: pages not read
// first, which --continue mends, then a list that changed.
CollectExit exitCode(const RunReport &report);

} // namespace CollectConversation
