#pragma once

#include "platform/instancechannel.h"
#include "run/acquisitionrun.h"

#include <QString>

// What the window and the command line both say of a run, word for word the
// same: the status of the list being read, why a run did not start, and what
// an ended run left behind.
namespace RunTexts {

// The first words of the status line and the end line at a run's end: "完了", "中断"...
QString endingName(const RunReport &report);
// How a search's entries were accounted for: "東京都・弁護士: 一覧 14件、取得 9件".
QString searchCount(const SearchTally &tally);
// "弁護士 - 東京都 : 120/1934件 取得中...", or while the run waits as the
// directory asked, "サイトの指示で待機中（あと約3分）".
QString status(const RunStatus &status);
// How far a run is, for whoever asks: "検索 2/5・弁護士 - 東京都 : 120/1934件 取得中...".
QString progress(const RunProgress &progress);
// What a second start is told of the copy that runs: what a collect writes
// and how far it is, and when to start again (window: the start of a window).
QString alreadyRunning(const HolderAnswer &holder, bool window);
// "残り約31分" for the list being read, at the polite pace of one detail page a second.
QString timeLeft(const RunStatus &status);
// Empty for None. Of an interrupted run's file, what the window follows with
// "新しく取得します。" and the command line with how to start anew.
QString startProblem(StartProblem problem, const QString &path, const QString &reason);
// Why a run of these conditions does not start, where both fronts say it
// alike (no member class, no area, a damaged record); empty otherwise.
QString refusal(const StartDecision &decision);
// How far an interrupted run came: "（out.csv、12行まで取得済み）", with the
// time it was left when asked: "（…、12行まで取得済み、2025年5月1日 12:34 に中断）".
QString whereLeft(const InterruptedRun &interrupted, const QString &fileName, bool withDate);
// The window's question before it continues an interrupted run; of an old
// record it says when it was left and that the directory may have changed.
QString continueQuestion(const InterruptedRun &interrupted);
// The progress record could not be written.
QString recordNotWritten(const QString &path, const QString &reason);
// The record of these conditions is damaged: no run starts until the user has looked.
QString recordDamaged(const DamagedRecord &damaged);
// Why a page failed, in the user's words: "HTTP 503", "接続を拒否されました"...
// status: an HTTP status, or the browser's negative error.
QString failureCause(int status, bool timedOut = false);
// The notes of an end message on pages not read, on searches whose counts do
// not agree and on a list that changed while the run was away, each on a line
// of its own after a line break.
QString endNotes(const RunReport &report);
// The notice of an ended run, empty for one that needs none (a run stopped
// by the user, or the window closing; a completed run with lines is a question of the window's).
QString ending(const RunReport &report);
// Its first line, for a notification: "サイトから応答がないため処理を中断しました。"
QString endingHeadline(const RunReport &report);

} // namespace RunTexts
