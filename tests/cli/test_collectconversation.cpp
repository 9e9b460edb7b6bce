// What "lodorin collect" says of a run: its progress lines and its end lines
// and codes, from the run's typed reports alone.
#include "cli/collectconversation.h"
#include "cli/textwidth.h"
#include "cli/collectoptions.h"
#include "cli/comparecommand.h"
#include "cli/terminalprogress.h"

#include <QTest>

#include <cstdio>

namespace {

// Builds a report for the fixed path /data/out.csv. recordKept is derived from the outcome: a
// completed run keeps it only when pages went unread (Completed with 2 unread gives true, with 0
// gives false), and any other outcome keeps it unless it is ListNotFollowed.
RunReport Report(RunOutcome outcome, qint64 lines, int unread = 0, bool listChanged = false)
{
    RunReport report;
    report.outcome = outcome;
    report.path = QStringLiteral("/data/out.csv");
    report.linesWritten = lines;
    report.unreadPages = unread;
    report.listChanged = listChanged;
    // As a run leaves it: the record stays for whatever continuing can still do.
    report.recordKept = outcome == RunOutcome::Completed ? unread > 0 : outcome != RunOutcome::ListNotFollowed;
    return report;
}

// Builds a progress event for one of two combinations. The class is always 弁護士, and the area is
// 宮城県 for combination 1 and 沖縄県 for any other, so tests can tell the combinations apart by the
// area in the printed line.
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

// addColumn and QFETCH need these types registered as metatypes, or the data rows below would not
// compile.
Q_DECLARE_METATYPE(CollectExit)
Q_DECLARE_METATYPE(RunStatus)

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
        // The plain case: no unread pages, no list change, a single end line and ExitCompleted.
        QTest::newRow("completed") << Report(RunOutcome::Completed, 12) << QStringList{"完了: 12行, 読み込めなかったページ 0件, " + path}
                                   << ExitCompleted;
        // Completed, but not whole: a code of its own, and the end line says why and what to do.
        const QString readAgain = QStringLiteral(", --continue を付けて同じ条件で実行すると読み込めなかったページから読み直します");
        const QString changed = QStringLiteral(", 中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません");
        // Two unread pages with their list written: the line names where the addresses are saved
        // and adds the --continue hint, and the code becomes ExitPagesUnread.
        RunReport unread = Report(RunOutcome::Completed, 12, 2);
        unread.unreadListPath = QStringLiteral("/data/out_未取得.txt");
        QTest::newRow("completed, pages not read")
            << unread
            << QStringList{"完了: 12行, 読み込めなかったページ 2件, " + path + ", そのアドレスは /data/out_未取得.txt にあります"
                           + readAgain}
            << ExitPagesUnread;
        // Same as above, but the list could not be saved; the error text appears in full-width
        // brackets after the path it was meant for. The exit code is unchanged.
        RunReport unlisted = unread;
        unlisted.unreadListError = QStringLiteral("ディスクの空きがありません");
        QTest::newRow("completed, pages not read, their list not written")
            << unlisted
            << QStringList{"完了: 12行, 読み込めなかったページ 2件, " + path
                           + ", そのアドレスを /data/out_未取得.txt に保存できませんでした（ディスクの空きがありません）" + readAgain}
            << ExitPagesUnread;
        // A list change with nothing unread gets a code of its own, and the warning about gaps or
        // duplicates is appended.
        QTest::newRow("completed after a continuation, list changed")
            << Report(RunOutcome::Completed, 12, 0, true)
            << QStringList{"完了: 12行, 読み込めなかったページ 0件, " + path + changed} << ExitListChanged;
        // When both apply, the unread-page hint comes before the list-change warning, and
        // ExitPagesUnread outranks ExitListChanged.
        QTest::newRow("completed, unread and list changed: the pages first")
            << Report(RunOutcome::Completed, 12, 2, true)
            << QStringList{"完了: 12行, 読み込めなかったページ 2件, " + path + readAgain + changed} << ExitPagesUnread;
        // Searches whose counts do not agree: each named, with what accounts for its entries.
        RunReport counts = Report(RunOutcome::Completed, 12);
        // Each entry is class, area and six counts. Traced from the expected text: listed, list
        // count it changed to (0 when unchanged), fetched, unread, before the start position,
        // duplicates. Zero counts are left out of the sentence, and the area is printed before the
        // class (埼玉県・弁護士).
        counts.searchesNotWhole = {{QStringLiteral("弁護士"), QStringLiteral("埼玉県"), {12, 0, 7, 0, 0, 5}},
                                   {QStringLiteral("沖縄特別会員"), QStringLiteral("沖縄県"), {9, 8, 6, 1, 2, 0}}};
        const QString searches = QStringLiteral(", 一覧の件数と取得した件数が合わない検索（取得漏れがあるかもしれません）: "
                                                "埼玉県・弁護士: 一覧 12件、取得 7件、重複 5件; "
                                                "沖縄県・沖縄特別会員: 一覧 9件、取得 6件、読み込めなかったページ 1件、"
                                                "開始位置より前 2件、一覧の件数が途中で8件に変化");
        // Disagreeing counts change the end line's prefix to 件数不一致で終了 and give ExitListChanged
        // even though listChanged is false.
        QTest::newRow("completed, counts not agreeing")
            << counts << QStringList{"件数不一致で終了: 12行, 読み込めなかったページ 0件, " + path + searches} << ExitListChanged;
        // The row is not rebuilt through Report, so recordKept is set by hand. With a page unread,
        // ExitPagesUnread wins, and the --continue hint precedes the list of searches.
        counts.unreadPages = 1;
        counts.recordKept = true;
        QTest::newRow("completed, counts not agreeing and a page not read: the page first")
            << counts << QStringList{"件数不一致で終了: 12行, 読み込めなかったページ 1件, " + path + readAgain + searches}
            << ExitPagesUnread;
        // Zero lines written adds a leading "nothing found" line, yet the code stays
        // ExitCompleted.
        QTest::newRow("nothing found") << Report(RunOutcome::Completed, 0)
                                       << QStringList{"該当する弁護士情報は見つかりませんでした。",
                                                      "完了: 0行, 読み込めなかったページ 0件, " + path}
                                       << ExitCompleted;
        // An access check gives three lines: what happened, how to pass the check in the window
        // and resume with --continue, then the end line.
        QTest::newRow("access check") << Report(RunOutcome::Challenge, 3)
                                      << QStringList{"サイトへのアクセスができませんでした。 しばらく時間を置いてから再度実行してください。",
                                                     "Lodorin のウィンドウを開き、右クリックメニューの「アクセス制限確認(D)」で確認を通過してから、"
                                                     "--continue を付けて続きから取得してください。",
                                                     "アクセス制限で中断: 3行, 読み込めなかったページ 0件, " + path}
                                      << ExitChallenge;
        // A list not followed drops the record (see Report), so no --continue hint is offered. The
        // unread count is spelled out in the first line instead.
        QTest::newRow("list astray") << Report(RunOutcome::ListNotFollowed, 5, 1)
                                     << QStringList{"検索結果の一覧を最後までたどれなかったため、取得できなかった情報があります。 "
                                                    "読み込めなかったページが1件あります。 取得済みの情報はファイルに保存されています。",
                                                    "一覧をたどれずに終了: 5行, 読み込めなかったページ 1件, " + path}
                                     << ExitListNotFollowed;
        // Resuming after a stop uses this hint; readAgain above is the wording for re-reading
        // unread pages.
        const QString goOn = QStringLiteral(", --continue を付けて同じ条件で実行すると続きから取得します");
        // Both Cancelled here and Closing below end as 中断 with ExitStopped.
        QTest::newRow("stopped") << Report(RunOutcome::Cancelled, 4)
                                 << QStringList{"中断: 4行, 読み込めなかったページ 0件, " + path + goOn} << ExitStopped;
        // The list-change warning sits between the path and the resume hint.
        QTest::newRow("stopped, list changed")
            << Report(RunOutcome::Closing, 4, 0, true)
            << QStringList{"中断: 4行, 読み込めなかったページ 0件, " + path
                           + ", 中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません" + goOn}
            << ExitStopped;
        // Without a lastFailure, the first line names no page.
        QTest::newRow("no response") << Report(RunOutcome::NoResponse, 6)
                                     << QStringList{"サイトから応答がないため処理を中断しました。 取得済みの情報はファイルに保存されています。",
                                                    "応答なしで中断: 6行, 読み込めなかったページ 0件, " + path + goOn}
                                     << ExitNoResponse;
        // The last page that failed, and how, in the user's words.
        const QString page = QStringLiteral("https://x.test/search");
        // A PageFailure is page, code and a timed-out flag. A positive code prints as HTTP and its
        // number, the flag gives a time-out sentence, -102 and -105 have their own wording, and
        // any other code falls back to a generic network error with the number in brackets.
        for (const auto &[failure, how] : QList<std::pair<PageFailure, QString>>{
                 {{page, 503, false}, "HTTP 503"},
                 {{page, 0, true}, "時間内に応答がありませんでした"},
                 {{page, -102, false}, "接続を拒否されました"},
                 {{page, -105, false}, "サーバーが見つかりません"},
                 {{page, -3, false}, "ネットワークのエラー（-3）"}}) {
            RunReport failed = Report(RunOutcome::NoResponse, 6);
            failed.lastFailure = failure;
            // addRow formats each row's name from the expected wording, so every failure kind is a
            // separate row.
            QTest::addRow("no response: %s", qPrintable(how))
                << failed
                << QStringList{"サイトから応答がないため処理を中断しました。 最後に読めなかったページ: " + page + "（" + how
                                   + "） 取得済みの情報はファイルに保存されています。",
                               "応答なしで中断: 6行, 読み込めなかったページ 0件, " + path + goOn}
                << ExitNoResponse;
        }
        // A write failure quotes the path and the system's reason in the first line, and still
        // offers --continue.
        RunReport refused = Report(RunOutcome::WriteFailed, 4);
        refused.errorReason = QStringLiteral("No space left on device");
        QTest::newRow("write refused") << refused
                                       << QStringList{"ファイルへの書き込みに失敗したため処理を中断しました。 " + path
                                                          + ": No space left on device",
                                                      "書き込み失敗で中断: 4行, 読み込めなかったページ 0件, " + path + goOn}
                                       << ExitWriteFailed;
    }
    // End lines and exit code are checked from the same report, so a row pins both at once.
    void endLines()
    {
        QFETCH(RunReport, report);
        QFETCH(QStringList, lines);
        QFETCH(CollectExit, code);
        QCOMPARE(CollectConversation::endLines(report), lines);
        QCOMPARE(CollectConversation::exitCode(report), code);
    }

    void progressLine_data()
    {
        QTest::addColumn<RunStatus>("status");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<QString>("line");
        // Fields in order: class, area, entries done, hit count, result page. The full line is 82
        // columns wide: 18 for names, 10 counts, 10 for 取得中..., 23 for a 20-slot bar, 10 rate, 11
        // time left. The bar fills by floor: 120/1934 of 20 slots is 1.24, so one #. Time left is
        // 1814 entries at 58.6 a minute, about 31 minutes.
        const RunStatus lawyers{QStringLiteral("弁護士"), QStringLiteral("宮城県"), 120, 1934, 7};
        QTest::newRow("no limit") << lawyers << 58.6 << 0
                                  << "弁護士 - 宮城県 : 120/1934件 取得中... [#...................] 58.6件/分 残り約31分";
        QTest::newRow("room enough") << lawyers << 58.6 << 82
                                     << "弁護士 - 宮城県 : 120/1934件 取得中... [#...................] 58.6件/分 残り約31分";
        // Four columns short of 82, the bar loses four slots. 16 slots times 120/1934 is 0.99,
        // floored to no # at all.
        QTest::newRow("80 columns: the bar narrows")
            << lawyers << 58.6 << 78 << "弁護士 - 宮城県 : 120/1934件 取得中... [................] 58.6件/分 残り約31分";
        // Dropping the 10-column rate frees enough room for an 18-slot bar (72 minus 2 is 70),
        // which shows one # again.
        QTest::newRow("the rate goes, the bar widens again")
            << lawyers << 58.6 << 70 << "弁護士 - 宮城県 : 120/1934件 取得中... [#.................] 残り約31分";
        // Without 取得中... and the bar, the line is 39 wide, well inside 50.
        QTest::newRow("取得中... and the bar go") << lawyers << 58.6 << 50 << "弁護士 - 宮城県 : 120/1934件 残り約31分";
        // The area is cut first, to one character plus an ellipsis counted two columns wide:
        // 6+3+4+3 for the names, then counts and time left, 37 in all.
        QTest::newRow("40 columns: the area shortened")
            << lawyers << 58.6 << 38 << "弁護士 - 宮… : 120/1934件 残り約31分";
        QTest::newRow("then the class, then the counts") << lawyers << 58.6 << 30 << "弁… - 宮… : 120… 残り約31分";
        // Below the room for names and counts, only the time left remains. Narrower still, that is
        // cut without an ellipsis.
        QTest::newRow("the time left alone") << lawyers << 58.6 << 10 << "残り約31分";
        QTest::newRow("narrower than the time left") << lawyers << 58.6 << 6 << "残り約";

        const RunStatus firms{QStringLiteral("外国法事務弁護士法人"), QStringLiteral("かすみがうら市"), 1000, 50000, 50};
        // Past an hour the time left is shown in hours and minutes. Long names push out 取得中...,
        // the bar and the rate even at 78 columns.
        QTest::newRow("long names, hours left: 80 columns")
            << firms << 59.9 << 78 << "外国法事務弁護士法人 - かすみがうら市 : 1000/50000件 残り約13時間36分";
        QTest::newRow("long names: area first, then class")
            << firms << 59.9 << 58 << "外国法事務弁護士… - か… : 1000/50000件 残り約13時間36分";

        // With no hits and a zero rate there is no time left. The bar takes the rest of the 38
        // columns: 24 for the text and 14 for twelve slots and brackets.
        const RunStatus nothing{QStringLiteral("弁護士"), QStringLiteral("沖縄県"), 0, 0, 1};
        QTest::newRow("nothing found: no time left, the bar fills the room")
            << nothing << 0.0 << 38 << "弁護士 - 沖縄県 : 0/0件 [............]";
    }
    // The line keeps to the room the terminal gives, shortened in a fixed order.
    void progressLine()
    {
        QFETCH(RunStatus, status);
        QFETCH(double, rate);
        QFETCH(int, maxColumns);
        QFETCH(QString, line);
        const QString shown = TerminalProgress::progressLine(status, rate, maxColumns);
        QCOMPARE(shown, line);
        // A limit of 0 means no limit, so the width check applies only to positive limits.
        if (maxColumns > 0)
            QVERIFY(DisplayWidth(shown) <= maxColumns);
    }

    void displayWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("ASCII") << QStringLiteral("120/1934") << 8;
        // Kanji and kana count two columns each, and half-width kana one.
        QTest::newRow("kanji and kana") << QStringLiteral("かすみがうら市") << 14;
        QTest::newRow("full-width letters") << QStringLiteral("ＡＢ") << 4;
        QTest::newRow("half-width kana") << QStringLiteral("ｶﾅ") << 2;
        // The ellipsis counts as two columns, matching how the progress lines above measure their
        // shortened names.
        QTest::newRow("ellipsis, drawn wide by Japanese terminals") << QStringLiteral("…") << 2;
        // A combining mark adds no width, and a character outside the first plane counts once at
        // two columns, not once per surrogate.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("beyond the first plane") << QStringLiteral("\U00020BB7野家") << 6;
        // The escape character counts zero columns; only "[K" is measured.
        QTest::newRow("control characters") << QStringLiteral("\x1b[K") << 2;
    }
    void displayWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QCOMPARE(DisplayWidth(text), columns);
    }

    // Both commands' help fits a terminal of 40 and of 80 columns, Japanese
    // characters two columns each, and loses nothing but the breaks.
    void helpFitsTheTerminal_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("80 columns") << 80;
        QTest::newRow("40 columns") << 40;
    }
    void helpFitsTheTerminal()
    {
        QFETCH(int, columns);
        // Removing all whitespace lets the comparison ignore line breaks and the indentation added
        // under wrapped text, while still catching any lost or reordered characters.
        const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
        for (const QString &help : {CollectHelp(), CompareHelp()}) {
            const QString fitted = FitToColumns(help, columns);
            for (const QString &line : fitted.split(u'\n'))
                QVERIFY2(DisplayWidth(line) <= columns, qPrintable(line));
            QCOMPARE(squeezed(fitted), squeezed(help));
        }
    }

    // A long line breaks at a space or between Japanese characters, never
    // before "、" nor after "（", and goes on under its text.
    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("wrapped");
        // The prefix "  --a <N>  " takes 11 columns, leaving 9 of the 20. That fits four kanji
        // (8), and each continuation line is indented 11 so text lines up under the description.
        QTest::newRow("an option's description") << "  --a <N>  一二三四五六七八九" << 20
                                                 << "  --a <N>  一二三四\n           五六七八\n           九";
        // 一二三四五 fills 10 columns, but 、 may not start a line, so 五 moves down with it.
        QTest::newRow("no break before a comma") << "一二三四五、六七" << 10 << "一二三四\n五、六七";
        // 一二三（ would fit 8 columns exactly, but （ may not end a line, so it moves down.
        QTest::newRow("no break after an opening bracket") << "一二三（四五" << 8 << "一二三\n（四五";
        QTest::newRow("words at spaces") << "alpha beta gamma" << 11 << "alpha beta\ngamma";
        // An exit code's description wraps under its own text, six columns in.
        QTest::newRow("an exit code's meaning") << "  12  一二三四五六七" << 14 << "  12  一二三四\n      五六七";
        QTest::newRow("a line that fits") << "  --help  説明" << 80 << "  --help  説明";
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QString, wrapped);
        QCOMPARE(FitToColumns(text, columns), wrapped);
    }

    void fitted_data()
    {
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<QString>("shown");
        // The whole message is 24 characters at two columns each, 48 in all, so it fits 48
        // exactly.
        QTest::newRow("whole") << 48 << QStringLiteral("ページ情報を取得中です。しばらくお待ちください。");
        // When the whole message does not fit, the first sentence (24 columns) is preferred to
        // cutting mid-sentence.
        QTest::newRow("its first sentence") << 38 << QStringLiteral("ページ情報を取得中です。");
        // With no sentence fitting, the text is cut to nine characters plus the two-column
        // ellipsis, exactly 20.
        QTest::newRow("cut") << 20 << QStringLiteral("ページ情報を取得中…");
        QTest::newRow("no limit") << 0 << QStringLiteral("ページ情報を取得中です。しばらくお待ちください。");
    }
    // The line a run starts with fits the terminal as well.
    void fitted()
    {
        QFETCH(int, maxColumns);
        QFETCH(QString, shown);
        QCOMPARE(TerminalProgress::fitted(QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"), maxColumns), shown);
    }

    void columnsOffATerminal_data()
    {
        QTest::addColumn<QByteArray>("columnsVariable");
        QTest::addColumn<int>("columns");
        // A tmpfile stream is not a terminal, so the width comes from COLUMNS. Unset, non-numeric
        // and zero values all fall back to 80.
        QTest::newRow("unset") << QByteArray() << 80;
        QTest::newRow("set") << QByteArray("132") << 132;
        QTest::newRow("not a number") << QByteArray("wide") << 80;
        QTest::newRow("zero") << QByteArray("0") << 80;
    }
    // A stream whose terminal does not tell its size: $COLUMNS, else 80.
    void columnsOffATerminal()
    {
        QFETCH(QByteArray, columnsVariable);
        QFETCH(int, columns);
        // qgetenv returns a null array when the variable is unset, which is how unset is told
        // apart from empty. The old value is restored before comparing, so a failing QCOMPARE
        // cannot leave COLUMNS changed for later tests.
        const QByteArray before = qgetenv("COLUMNS");
        if (columnsVariable.isNull())
            qunsetenv("COLUMNS");
        else
            qputenv("COLUMNS", columnsVariable);
        std::FILE *stream = std::tmpfile();
        QVERIFY(stream);
        const int found = TerminalProgress::columns(stream);
        std::fclose(stream);
        if (before.isNull())
            qunsetenv("COLUMNS");
        else
            qputenv("COLUMNS", before);
        QCOMPARE(found, columns);
    }

    // Off a terminal: one line as the run starts, then one per result page,
    // whole whatever $COLUMNS says.
    void progressLinesOffATerminal()
    {
        // COLUMNS is set narrow to show that lines written off a terminal are not shortened to it.
        qputenv("COLUMNS", "30");
        std::FILE *stream = std::tmpfile();
        QVERIFY(stream);
        {
            // The progress object lives only in this block and is gone before the stream is
            // rewound and read back.
            TerminalProgress progress(stream);
            progress.started(RunProgress{{}, 1, 2});
            progress.advanced(Progress(1, 0, 25, 1));
            // A second event on the same result page writes no line; off a terminal, lines appear
            // only when the result page changes.
            progress.advanced(Progress(1, 1, 25, 1));
            progress.advanced(Progress(1, 20, 25, 2));
            RunProgress next = Progress(1, 25, 25, 2);
            next.combination = 2;
            // An empty status for the next combination writes nothing. The next line comes from
            // its first real page.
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
        // Start line, page 1 and page 2 of 宮城県, then page 1 of 沖縄県: four lines. The two silent
        // events add none.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("弁護士 - 宮城県 : 0/25件 取得中... [")), qPrintable(lines.at(1)));
        // 20/25 of a 20-slot bar is 16 #.
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("弁護士 - 宮城県 : 20/25件 取得中... [################....]")),
                 qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QStringLiteral("弁護士 - 沖縄県 : 0/3件 取得中... [....................] 残り約1分"));
        // No escape sequences are written off a terminal, so no line-clearing codes end up in the
        // file.
        QVERIFY(!written.contains('\x1b'));
        qunsetenv("COLUMNS");
    }
};

QTEST_GUILESS_MAIN(TestCollectConversation)
#include "test_collectconversation.moc"
