// What "lodorin collect" says of a run: its progress lines and its end lines
// and codes, from the run's typed reports alone.
#include "cli/collectconversation.h"
#include "cli/terminalprogress.h"

#include <QTest>

#include <cstdio>

namespace {

RunReport Report(RunOutcome outcome, qint64 lines, int unread = 0, bool listChanged = false)
{
    RunReport report;
    report.outcome = outcome;
    report.path = QStringLiteral("/data/out.csv");
    report.linesWritten = lines;
    report.unreadPages = unread;
    report.listChanged = listChanged;
    return report;
}

RunProgress Progress(int combination, int entriesDone, int hitCount, int resultPage)
{
    RunProgress progress;
    progress.combination = combination;
    progress.combinations = 2;
    progress.status.className = QStringLiteral("弁護士");
    progress.status.area = combination == 1 ? QStringLiteral("宮城県") : QStringLiteral("沖縄県");
    progress.status.entriesDone = entriesDone;
    progress.status.hitCount = hitCount;
    progress.status.resultPage = resultPage;
    return progress;
}

} // namespace

Q_DECLARE_METATYPE(CollectExit)

class TestCollectConversation : public QObject
{
    Q_OBJECT
private slots:
    void endLines_data()
    {
        QTest::addColumn<RunReport>("report");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<CollectExit>("code");
        const QString path = QStringLiteral("/data/out.csv");
        QTest::newRow("completed") << Report(RunOutcome::Completed, 12) << QStringList{"完了: 12行, 読み込めなかったページ 0件, " + path}
                                   << ExitCompleted;
        QTest::newRow("completed, unread and list changed")
            << Report(RunOutcome::Completed, 12, 2, true)
            << QStringList{"完了: 12行, 読み込めなかったページ 2件, " + path
                           + ", 中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません"}
            << ExitCompleted;
        QTest::newRow("nothing found") << Report(RunOutcome::Completed, 0)
                                       << QStringList{"該当する弁護士情報は見つかりませんでした。",
                                                      "完了: 0行, 読み込めなかったページ 0件, " + path}
                                       << ExitCompleted;
        QTest::newRow("access check") << Report(RunOutcome::Challenge, 3)
                                      << QStringList{"サイトへのアクセスができませんでした。 しばらく時間を置いてから再度実行してください。",
                                                     "Lodorin のウィンドウを開き、右クリックメニューの「アクセス制限確認(&D)」で確認を通過してから、"
                                                     "--continue を付けて続きから取得してください。",
                                                     "アクセス制限で中断: 3行, 読み込めなかったページ 0件, " + path}
                                      << ExitChallenge;
        QTest::newRow("list astray") << Report(RunOutcome::ListNotFollowed, 5, 1)
                                     << QStringList{"検索結果の一覧を最後までたどれなかったため、取得できなかった情報があります。 "
                                                    "読み込めなかったページが1件あります。 取得済みの情報はファイルに保存されています。",
                                                    "一覧をたどれずに終了: 5行, 読み込めなかったページ 1件, " + path}
                                     << ExitListNotFollowed;
        QTest::newRow("stopped") << Report(RunOutcome::Cancelled, 4) << QStringList{"中断: 4行, 読み込めなかったページ 0件, " + path}
                                 << ExitStopped;
        RunReport refused = Report(RunOutcome::WriteFailed, 4);
        refused.errorReason = QStringLiteral("No space left on device");
        QTest::newRow("write refused") << refused
                                       << QStringList{"ファイルへの書き込みに失敗したため処理を中断しました。 " + path
                                                          + ": No space left on device",
                                                      "書き込み失敗で中断: 4行, 読み込めなかったページ 0件, " + path}
                                       << ExitWriteFailed;
    }
    void endLines()
    {
        QFETCH(RunReport, report);
        QFETCH(QStringList, lines);
        QFETCH(CollectExit, code);
        QCOMPARE(CollectConversation::endLines(report), lines);
        QCOMPARE(CollectConversation::exitCode(report.outcome), code);
    }

    // Off a terminal: one line as the run starts, then one per result page.
    void progressLinesOffATerminal()
    {
        std::FILE *stream = std::tmpfile();
        QVERIFY(stream);
        {
            TerminalProgress progress(stream);
            progress.started(RunProgress{{}, 1, 2});
            progress.advanced(Progress(1, 0, 25, 1));
            progress.advanced(Progress(1, 1, 25, 1));
            progress.advanced(Progress(1, 20, 25, 2));
            RunProgress next = Progress(1, 25, 25, 2);
            next.combination = 2;
            next.status = RunStatus{}; // not yet searched
            progress.advanced(next);
            progress.advanced(Progress(2, 0, 3, 1));
            progress.endLine();
        }
        std::rewind(stream);
        QByteArray written;
        char buffer[4096];
        while (const size_t read = std::fread(buffer, 1, sizeof buffer, stream))
            written.append(buffer, qsizetype(read));
        std::fclose(stream);
        const QStringList lines = QString::fromLocal8Bit(written).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("弁護士 - 宮城県 : 0/25件 取得中... [")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("弁護士 - 宮城県 : 20/25件 取得中... [################....]")),
                 qPrintable(lines.at(2)));
        QVERIFY2(lines.at(3).startsWith(QStringLiteral("弁護士 - 沖縄県 : 0/3件 取得中...")), qPrintable(lines.at(3)));
        QVERIFY(!written.contains('\x1b'));
    }
};

QTEST_GUILESS_MAIN(TestCollectConversation)
#include "test_collectconversation.moc"
