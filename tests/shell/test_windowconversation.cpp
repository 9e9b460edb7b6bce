// The window's conversation about a run: the checks before a run and its
// file, what the window shows while it goes, cancelling, and every end.
#include "conversationfixture.h"

// Drives the window's conversation about a run through ConversationFixture, whose rig holds the
// window, the dialogs, the list and detail browsers and the run, and records what each of them
// receives. init makes a fresh rig before each test function and data row, and cleanup removes it.
// Tests queue dialog file names and yes/no answers, call start or conversation.start, and feed
// pages to the two browsers. They then compare what was said, the window's call log, the outcomes
// and the CSV bytes. Data rows carry the exact expected texts, with %path%, %reason% and %unread%
// filled in once the run's path is known.
class TestWindowConversation : public QObject, private ConversationFixture
{
    Q_OBJECT

private slots:
    void init() { makeRig(); }
    void cleanup() { removeRig(); }

    // When both checks fail, the rows still expect only the class message, so classes are checked
    // before areas and only the first failure is told.
    void startChecksConditionsInOrder_data()
    {
        QTest::addColumn<QList<int>>("classes");
        QTest::addColumn<QStringList>("areas");
        QTest::addColumn<QString>("message");
        const QString noClass = QStringLiteral("情報取得の弁護士・法人区分は1つ以上を指定してください。");
        const QString noArea = QStringLiteral("地域は1つ以上を指定してください。");
        QTest::newRow("no class, no area") << QList<int>{} << QStringList{} << noClass;
        QTest::newRow("no class") << QList<int>{} << QStringList{QStringLiteral("東京都")} << noClass;
        QTest::newRow("no area") << QList<int>{1} << QStringList{} << noArea;
    }
    void startChecksConditionsInOrder()
    {
        QFETCH(QList<int>, classes);
        QFETCH(QStringList, areas);
        QFETCH(QString, message);
        start(Request(CsvMode::Lawyer, classes, QString(), areas));
        // Exactly one error message is said, so the checks stop the start before anything else is
        // shown.
        QCOMPARE(rig->said(), QStringList{QStringLiteral("tell Error: ") + message});
        QCOMPARE(rig->dialogs.fileNames.size(), 1); // the save dialog was not shown
        verifyNothingStarted();
        QVERIFY(QDir(dir->path()).isEmpty());
    }

    // Each area is the prefix followed by the trimmed item, and the prefix is used as it stands:
    // the third row keeps its trailing space, giving a space between prefix and city.
    void areasArePrefixAndTrimmedItem_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("areas");
        QTest::newRow("prefectures") << QString() << QStringList{QStringLiteral(" 東京都 "), QStringLiteral("大阪府\t")}
                                     << QStringList{QStringLiteral("東京都"), QStringLiteral("大阪府")};
        QTest::newRow("cities of a prefecture")
            << QStringLiteral("東京都") << QStringList{QStringLiteral("  千代田区"), QStringLiteral("港区 ")}
            << QStringList{QStringLiteral("東京都千代田区"), QStringLiteral("東京都港区")};
        QTest::newRow("prefix taken as it stands")
            << QStringLiteral("北海道 ") << QStringList{QStringLiteral(" 札幌市")} << QStringList{QStringLiteral("北海道 札幌市")};
    }
    void areasArePrefixAndTrimmedItem()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, items);
        QFETCH(QStringList, areas);
        start(Request(CsvMode::Lawyer, {0}, prefix, items));
        // One search without hits per area lets the run pass every combination of class 0 and the
        // areas, so it completes.
        for (qsizetype i = 0; i < areas.size(); ++i)
            searchWithoutHits();
        QCOMPARE(rig->outcomes(), QList<RunOutcome>{RunOutcome::Completed});

        QStringList expected;
        for (const QString &area : areas)
            expected << SearchFieldScript(area);
        QStringList searched;
        // Only the scripts that fill the search field are kept, in the order they ran, so the
        // comparison checks both the area texts and their order.
        for (const QString &script : rig->list.scripts()) {
            if (script.startsWith(QStringLiteral("document.getElementsByClassName('input inputL')")))
                searched << script;
        }
        QCOMPARE(searched, expected);
    }

    // The offered name is the trimmed prefix, an underscore and the list name for the mode, or the
    // list name alone without a prefix; unlike the search area, the prefix is trimmed here.
    void offersDefaultFileName_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("offered");
        QTest::newRow("lawyers, all prefectures") << CsvMode::Lawyer << QString() << QStringLiteral("弁護士リスト.csv");
        QTest::newRow("lawyers, one prefecture")
            << CsvMode::Lawyer << QStringLiteral("東京都") << QStringLiteral("東京都_弁護士リスト.csv");
        QTest::newRow("corporations, all prefectures")
            << CsvMode::Corporation << QString() << QStringLiteral("弁護士法人リスト.csv");
        QTest::newRow("corporations, one prefecture, trimmed")
            << CsvMode::Corporation << QStringLiteral(" 大阪府 ") << QStringLiteral("大阪府_弁護士法人リスト.csv");
    }
    void offersDefaultFileName()
    {
        QFETCH(CsvMode, mode);
        QFETCH(QString, prefix);
        QFETCH(QString, offered);
        // conversation.start is called directly, and only the name offered to the save dialog is
        // checked.
        rig->conversation.start(Request(mode, {0}, prefix, {QStringLiteral("千代田区")}));
        QCOMPARE(rig->dialogs.offeredName, offered);
    }

    // A file already at the default name must survive a start whose save dialog yields no path:
    // nothing is said, no run starts, and the folder and the file's bytes are unchanged.
    void cancelledSaveDialogStartsNothing()
    {
        QFile existing(pathOf(QStringLiteral("弁護士リスト.csv")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier run\r\n");
        existing.close();

        rig->conversation.start(OneCombination());
        // A non-empty offered name shows that the checks passed and the save dialog was reached.
        QVERIFY(!rig->dialogs.offeredName.isEmpty());
        QCOMPARE(rig->said(), QStringList());
        verifyNothingStarted();
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("弁護士リスト.csv")});
        QCOMPARE(FileBytes(existing.fileName()), QByteArray("earlier run\r\n"));
    }

    // .csv is appended unless the chosen name already ends with it in any letter case, so list.txt
    // becomes list.txt.csv while a.CSV and a.Csv stay as they are.
    void completesExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("completed");
        QTest::newRow("other extension") << "list.txt" << "list.txt.csv";
        QTest::newRow("no extension") << "list" << "list.csv";
        QTest::newRow("capitals") << "a.CSV" << "a.CSV";
        QTest::newRow("mixed case") << "a.Csv" << "a.Csv";
    }
    void completesExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, completed);
        start(OneCombination(), chosen);
        QVERIFY(rig->run.isRunning());
        QCOMPARE(rig->run.csvPath(), pathOf(completed));
        // The completed name is the only file in the folder, so nothing is created at the name as
        // chosen.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{completed});
    }

    // A 4096-byte file at the chosen path is truncated to the corporation header line alone when
    // the run starts.
    void replacesExistingFile()
    {
        QFile existing(pathOf(QStringLiteral("out.csv")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(4096, 'x'));
        existing.close();

        start(OneCombination(CsvMode::Corporation));
        QVERIFY(rig->run.isRunning());
        QCOMPARE(FileBytes(existing.fileName()), LineBytes(CsvHeader(CsvMode::Corporation)));
    }

    // The file cannot be made: the user is told why and the save dialog comes
    // again at the refused path, until another name works or the dialog is cancelled.
    void fileInTheWayStartsNothing_data()
    {
        QTest::addColumn<QString>("folder");  // made before the choice; empty: "plain" is a regular file
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("refused"); // the path the message names
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("secondChoice"); // empty: the second dialog is cancelled
        const QString isFolder = QStringLiteral("指定された保存先はフォルダーのため、ファイルとして保存できません。\n"
                                                "%path%\n別のファイル名か保存先を指定してください。");
        const QString notCreated =
            QStringLiteral("ファイルを作成できませんでした。\n%path%: %reason%\n別のファイル名か保存先を指定してください。");
        QTest::newRow("a folder named x.csv") << "x.csv" << "x.csv" << "x.csv" << isFolder << QString();
        // Trace: with a folder x.csv and x chosen, x is completed to x.csv, which is that folder,
        // so x.csv is refused; in the next row the folder x is itself chosen and refused as x,
        // without completion.
        QTest::newRow("a folder named x.csv, chosen as x") << "x.csv" << "x" << "x.csv" << isFolder << QString();
        QTest::newRow("a folder chosen") << "x" << "x" << "x" << isFolder << QString();
        // A path under the regular file plain is completed to plain/out.csv and cannot be created;
        // only this message has a reason, which is taken from the run's fileError.
        QTest::newRow("cannot be created") << QString() << "plain/out" << "plain/out.csv" << notCreated << QString();
        QTest::newRow("a folder named x.csv, another name then") << "x.csv" << "x.csv" << "x.csv" << isFolder << "other.csv";
        QTest::newRow("cannot be created, another name then")
            << QString() << "plain/out" << "plain/out.csv" << notCreated << "other.csv";
    }
    void fileInTheWayStartsNothing()
    {
        QFETCH(QString, folder);
        QFETCH(QString, chosen);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        QFETCH(QString, secondChoice);
        if (!folder.isEmpty()) {
            QVERIFY(QDir(dir->path()).mkdir(folder));
        } else {
            // The folder of the chosen path is a regular file.
            QFile plain(pathOf(QStringLiteral("plain")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("plain\n");
        }
        // The folder listing before the start is compared at the end to show that the refused
        // attempt left nothing behind.
        const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        // The first queued name is refused; a second name, when given, is used by the dialog shown
        // again, and otherwise that dialog is cancelled.
        rig->dialogs.fileNames.enqueue(pathOf(chosen));
        if (!secondChoice.isEmpty())
            rig->dialogs.fileNames.enqueue(pathOf(secondChoice));
        rig->conversation.start(OneCombination());
        // offeredName holds the last name offered, which is the refused path because the dialog is
        // shown again at it.
        QCOMPARE(rig->dialogs.offeredName, pathOf(refused));
        if (!secondChoice.isEmpty()) {
            QVERIFY(rig->run.isRunning());
            QCOMPARE(rig->run.csvPath(), pathOf(secondChoice));
            // With a second name the run starts, and the refusal is the only message said.
            QCOMPARE(rig->said().size(), 1);
            return;
        }
        const QString reason = rig->run.fileError();
        // The reason is empty exactly when the message has no %reason%, so a folder refusal
        // carries no file error.
        QCOMPARE(reason.isEmpty(), !message.contains(QStringLiteral("%reason%")));
        QCOMPARE(rig->said(), QStringList{QStringLiteral("tell Error: ")
                                          + QString(message)
                                                .replace(QStringLiteral("%path%"), pathOf(refused))
                                                .replace(QStringLiteral("%reason%"), reason)});
        verifyNothingStarted();
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // Nothing was created inside the folder, and the regular file keeps its bytes.
        if (!folder.isEmpty())
            QVERIFY(QDir(pathOf(folder)).isEmpty());
        else
            QCOMPARE(FileBytes(pathOf(QStringLiteral("plain"))), QByteArray("plain\n"));
    }

    void startShowsRunningState_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QList<int>>("classes");
        QTest::addColumn<QStringList>("areas");
        QTest::addColumn<QString>("searchForm");
        QTest::addColumn<QStringList>("progress");
        // Three classes by two areas make six combinations, and the bar counts 1000 per
        // combination, so it starts at 0/6000 and the time-left line reads search 1 of 6.
        QTest::newRow("lawyers, three classes, two areas")
            << CsvMode::Lawyer << QList<int>{0, 1, 2} << QStringList{QStringLiteral("東京都"), QStringLiteral("大阪府")}
            << origin + QStringLiteral("/general_search") << QStringList{"progress 0/6000", "timeLeft 検索 1/6"};
        // A single combination shows no time-left line at the start, only the bar at 0/1000.
        QTest::newRow("corporations, one combination")
            << CsvMode::Corporation << QList<int>{2} << QStringList{QStringLiteral("京都府")}
            << origin + QStringLiteral("/general_search/corporate_top") << QStringList{"progress 0/1000"};
    }
    void startShowsRunningState()
    {
        QFETCH(CsvMode, mode);
        QFETCH(QList<int>, classes);
        QFETCH(QStringList, areas);
        QFETCH(QString, searchForm);
        QFETCH(QStringList, progress);
        start(Request(mode, classes, QString(), areas));
        QVERIFY(rig->run.isRunning());
        // The window's calls since the start are exactly the running status followed by these
        // progress lines, in that order.
        QCOMPARE(rig->window.calls, QStringList{QStringLiteral("running ") + runningStatus} + progress);
        QCOMPARE(rig->list.navigations(), QStringList{searchForm});
        QCOMPARE(rig->detail.calls, QStringList());
        // The page walk waits at the search form, and the detail browser has had no call yet.
        QCOMPARE(rig->run.pageSteps()->state(), Walk::State(Walk::At{Walk::Step::SearchForm}));
        QCOMPARE(FileBytes(rig->run.csvPath()), LineBytes(CsvHeader(mode)));
        QCOMPARE(rig->said(), QStringList());
    }

    // The bar moves with the entries read within a combination, full only
    // when the run completes; a run that fails leaves it where it stopped.
    void progressMovesWithinACombination_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<QStringList>("timeLeft");
        // Two areas give a 2000 bar. The first list has 2 hits, so reading the first entry moves
        // the bar by half of 1000, to 500/2000; the second search starts at 1000/2000.
        QTest::newRow("completed")
            << false << QStringList{"0/2000", "500/2000", "1000/2000", "2000/2000"}
            << QStringList{"検索 1/2", "検索 1/2・この検索の残り約1分", "検索 2/2", ""};
        QTest::newRow("no response after one entry")
            << true << QStringList{"0/2000", "500/2000"} << QStringList{"検索 1/2", "検索 1/2・この検索の残り約1分", ""};
    }
    void progressMovesWithinACombination()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, progress);
        QFETCH(QStringList, timeLeft);
        start(Request(CsvMode::Lawyer, {0}, QString(), {QStringLiteral("東京都"), QStringLiteral("大阪府")}));
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultList(2, {detail(1), detail(2)}));
        // A 1 ms step timeout, set once the list page is in, makes the next awaited page time out,
        // so the run ends with NoResponse after one entry.
        if (fails)
            rig->run.setStepTimeoutMs(1);
        readDetail(QStringLiteral("山田太郎"));
        if (fails) {
            QVERIFY(QTest::qWaitFor([&] { return !rig->run.isRunning(); }));
            QCOMPARE(rig->outcomes(), QList<RunOutcome>{RunOutcome::NoResponse});
        } else {
            // detailRequested waits until the second entry has been asked for, before it is
            // answered.
            QVERIFY(detailRequested(2));
            readDetail(QStringLiteral("佐藤花子"));
            searchWithoutHits();
            QCOMPARE(rig->outcomes(), QList<RunOutcome>{RunOutcome::Completed});
        }
        QCOMPARE(rig->window.withPrefix(QStringLiteral("progress ")), progress);
        QCOMPARE(rig->window.withPrefix(QStringLiteral("timeLeft ")), timeLeft);
    }

    // At one page a second for the entries after the first, as lodorin collect reckons it.
    void timeLeftOfTheList_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("timeLeft");
        // With 150 hits, 149 pages follow the first; at one a second that is 149 seconds, shown
        // rounded up as 3 minutes. With 2 hits, one second is still shown as a minute.
        QTest::newRow("a second") << 2 << "残り約1分";
        QTest::newRow("minutes, rounded up") << 150 << "残り約3分";
        // Past an hour, the estimate is shown in hours and minutes.
        QTest::newRow("hours") << 4000 << "残り約1時間6分";
    }
    void timeLeftOfTheList()
    {
        QFETCH(int, hits);
        QFETCH(QString, timeLeft);
        start(OneCombination());
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultList(hits, {detail(1), detail(2)}));
        readDetail(QStringLiteral("山田太郎")); // the status, and with it the estimate, comes with the first entry
        // A single time-left line appears after the start, the one that carries the estimate.
        QCOMPARE(rig->window.withPrefix(QStringLiteral("timeLeft ")), QStringList{timeLeft});
    }

    void cancel_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::addColumn<bool>("endsAtNextEvent");
        // A No leaves the run going. A first Yes only marks it stopping, so it ends when the
        // awaited page arrives; a second Yes ends it at once.
        QTest::newRow("answered No") << QList<bool>{false} << false << false;
        QTest::newRow("confirmed once") << QList<bool>{true} << false << true;
        QTest::newRow("confirmed twice") << QList<bool>{true, true} << true << true;
        QTest::newRow("confirmed after No") << QList<bool>{false, true} << false << true;
    }
    void cancel()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, endsAtOnce);
        QFETCH(bool, endsAtNextEvent);
        start(OneCombination());
        // The search form's text is awaited: a page under way is read before the run stops.
        rig->list.completeNavigation();
        // Journal entries after this point are the ones caused by the cancel questions.
        const qsizetype callsBefore = rig->journal.size();
        for (bool answer : answers) {
            rig->dialogs.answers.enqueue(answer);
            // Each cancel asks the question again and takes the next queued answer.
            rig->conversation.cancel();
        }
        QCOMPARE(rig->outcomes(), endsAtOnce ? QList<RunOutcome>{RunOutcome::Cancelled} : QList<RunOutcome>{});
        QCOMPARE(rig->run.isRunning(), !endsAtOnce);
        // Ending at once stops the list browser, then the detail browser.
        QCOMPARE(rig->journal.mid(callsBefore),
                 (endsAtOnce ? QStringList{QStringLiteral("list: stop"), QStringLiteral("detail: stop")} : QStringList{}));

        // The awaited page arrives. A run marked stopping ends here with Cancelled, and a run that
        // has already ended gets no second outcome.
        rig->list.completeNavigation();
        QCOMPARE(rig->outcomes(), endsAtNextEvent ? QList<RunOutcome>{RunOutcome::Cancelled} : QList<RunOutcome>{});
        // いいえ is the default of every question, so that a stray Enter stops nothing.
        QStringList said(answers.size(), QStringLiteral("ask 終了確認 (No): ") + cancelQuestion);
        if (endsAtNextEvent)
            said << QStringLiteral("tell 取得中断: 取得処理を中断しました。\n保存先: ") + rig->run.csvPath() + QStringLiteral("（0行）")
                        + continueWay;
        QCOMPARE(rig->said(), said);
        // The window returns to idle once, and only when the run has ended.
        QCOMPARE(rig->window.calls.count(QStringLiteral("idle")), endsAtNextEvent ? 1 : 0);
        // Until the run ends the status says that it is stopping, not what it reads.
        if (answers.contains(true))
            QVERIFY(rig->window.calls.contains(QStringLiteral("status 取得処理を中断しています。しばらくお待ちください。")));
    }

    void finishRun_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<RunOutcome>("outcome");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("shownAtEnd");
        QTest::addColumn<int>("fileLines"); // -1: no file

        // %1 takes the row count without the header, so a run with 2 rows expects 3 CRLF lines in
        // the file, as the last column shows.
        const QString saved = QStringLiteral("\n保存先: %path%（%1行）");
        const QString opens = QStringLiteral("\n保存したファイルを開きますか？");
        const QString lawyers = QStringLiteral("弁護士情報の取得処理が完了しました。");
        const QString done = QStringLiteral("ask 処理確認 (No): ") + lawyers + saved.arg(2) + opens;
        const QString nothingFound = QStringLiteral("該当する弁護士情報は見つかりませんでした。");
        const QString challenge = QStringLiteral("サイトへのアクセスができませんでした。\nしばらく時間を置いてから再度実行してください。");
        // The search form timed out each time: the message names it.
        const QString noResponse = QStringLiteral("サイトから応答がないため処理を中断しました。\n最後に読めなかったページ: ")
                                   + SearchFormUrl(QUrl(origin), CsvMode::Lawyer).toString()
                                   + QStringLiteral("（時間内に応答がありませんでした）\n取得済みの情報はファイルに保存されています。");
        const QString writeFailed = QStringLiteral("ファイルへの書き込みに失敗したため処理を中断しました。\n%path%: %reason%");
        const QString accessCheckWay =
            QStringLiteral("\n右クリックメニュー（またはメニューキー）の「アクセス制限確認(D)」で確認を済ませてから、"
                           "同じ条件のまま「取得」を押すと、続きから取得できます。\nアクセス制限確認を今すぐ開きますか？");
        // What the window shows from the run's end up to the message; the bar is full only for a completed run.
        auto ending = [](const QString &status, bool full) {
            // The window log is compared from the last restoreCursor onward, so every ending
            // begins there; the time-left line is cleared with an empty text.
            QStringList calls{QStringLiteral("restoreCursor")};
            if (full)
                calls << QStringLiteral("progress 1000/1000");
            return calls << QStringLiteral("timeLeft ") << QStringLiteral("status ") + status;
        };
        // A call for attention is a flash, then a notification whose summary is the message's
        // first line and whose body is the status followed by the file path.
        auto attention = [](const QString &summary, const QString &status) {
            return QStringList{QStringLiteral("flash"), QStringLiteral("notify ") + summary + QStringLiteral(" | ") + status
                                                            + QStringLiteral("\n%path%")};
        };
        const QString completed2 = QStringLiteral("完了: 2行, 読み込めなかったページ 0件");
        const QString idle = QStringLiteral("idle");

        QTest::newRow("completed, open answered No")
            << CompletedWithRows << CsvMode::Lawyer << QList<bool>{false} << RunOutcome::Completed << QStringList{done}
            << ending(completed2, true) + QStringList{"beep"} + attention(lawyers, completed2) + QStringList{idle} << 3;
        QTest::newRow("completed, open answered Yes")
            << CompletedWithRows << CsvMode::Lawyer << QList<bool>{true} << RunOutcome::Completed << QStringList{done}
            << ending(completed2, true) + QStringList{"beep"} + attention(lawyers, completed2)
                   + QStringList{"open %path%", idle}
            << 3;
        const QString corporations = QStringLiteral("法人情報の取得処理が完了しました。");
        const QString completed4 = QStringLiteral("完了: 4行, 読み込めなかったページ 0件");
        QTest::newRow("completed, corporations")
            << CompletedWithRows << CsvMode::Corporation << QList<bool>{false} << RunOutcome::Completed
            << QStringList{QStringLiteral("ask 処理確認 (No): ") + corporations + saved.arg(4) + opens}
            << ending(completed4, true) + QStringList{"beep"} + attention(corporations, completed4) + QStringList{idle}
            << 5;
        const QString unread = QStringLiteral("完了: 1行, 読み込めなかったページ 1件");
        // With one page unread, one row is written, and the message names the list of unread
        // addresses kept beside the CSV.
        QTest::newRow("completed, a page unread")
            << CompletedWithUnreadPage << CsvMode::Lawyer << QList<bool>{false} << RunOutcome::Completed
            << QStringList{QStringLiteral("ask 処理確認 (No): ") + lawyers + QStringLiteral("\n読み込めなかったページが1件あります。")
                           + QStringLiteral("\nそのアドレスは %unread% にあります。同じ条件で続きから取得すると、そのページから読み直します。")
                           + saved.arg(1) + opens}
            << ending(unread, true) + QStringList{"beep"} + attention(lawyers, unread) + QStringList{idle} << 2;
        // The file is gone when Yes asks to open it, so an error follows the question and no file
        // is expected afterwards.
        QTest::newRow("completed, file gone when opened")
            << CompletedFileGone << CsvMode::Lawyer << QList<bool>{true} << RunOutcome::Completed
            << QStringList{done, QStringLiteral("tell Error: 該当するファイルが見つかりませんでした。")}
            << ending(completed2, true) + QStringList{"beep"} + attention(lawyers, completed2) + QStringList{idle} << -1;
        const QString none = QStringLiteral("完了: 0行, 読み込めなかったページ 0件");
        // A run that finds nothing tells rather than asks, so no answer is queued, and the file
        // keeps only its header line.
        for (const CsvMode mode : {CsvMode::Lawyer, CsvMode::Corporation})
            QTest::newRow(mode == CsvMode::Lawyer ? "nothing found, lawyers" : "nothing found, corporations")
                << CompletedWithoutRows << mode << QList<bool>{} << RunOutcome::Completed
                << QStringList{QStringLiteral("tell 検索終了: ") + nothingFound + saved.arg(0)}
                << ending(none, true) + QStringList{"beep"} + attention(nothingFound, none) + QStringList{idle} << 1;
        const QString stopped = QStringLiteral("アクセス制限で中断: 0行, 読み込めなかったページ 0件");
        // Runs that stop early leave the bar unfilled and give no beep; a Yes to the challenge
        // question adds accessCheck after idle.
        QTest::newRow("challenge page, check not opened")
            << ChallengePage << CsvMode::Lawyer << QList<bool>{false} << RunOutcome::Challenge
            << QStringList{QStringLiteral("ask Error: ") + challenge + saved.arg(0) + accessCheckWay}
            << ending(stopped, false) + attention(challenge.section(u'\n', 0, 0), stopped) + QStringList{idle} << 1;
        QTest::newRow("challenge page, check opened at once")
            << ChallengePage << CsvMode::Lawyer << QList<bool>{true} << RunOutcome::Challenge
            << QStringList{QStringLiteral("ask Error: ") + challenge + saved.arg(0) + accessCheckWay}
            << ending(stopped, false) + attention(challenge.section(u'\n', 0, 0), stopped)
                   + QStringList{idle, "accessCheck"}
            << 1;
        const QString noAnswer = QStringLiteral("応答なしで中断: 0行, 読み込めなかったページ 0件");
        QTest::newRow("no response")
            << NoResponse << CsvMode::Lawyer << QList<bool>{} << RunOutcome::NoResponse
            << QStringList{QStringLiteral("tell Error: ") + noResponse + saved.arg(0) + continueWay}
            << ending(noAnswer, false) + attention(noResponse.section(u'\n', 0, 0), noAnswer) + QStringList{idle} << 1;
        const QString refused = QStringLiteral("書き込み失敗で中断: 0行, 読み込めなかったページ 0件");
        QTest::newRow("write refused")
            << WriteRefused << CsvMode::Lawyer << QList<bool>{} << RunOutcome::WriteFailed
            << QStringList{QStringLiteral("tell Error: ") + writeFailed + saved.arg(0) + continueWay}
            << ending(refused, false) + attention(writeFailed.section(u'\n', 0, 0), refused) + QStringList{idle} << 1;
        const QString cancelled = QStringLiteral("中断: 0行, 読み込めなかったページ 0件");
        const QString asked = QStringLiteral("ask 終了確認 (No): ") + cancelQuestion;
        // A cancelled run ends without a flash or a notification, after both confirmations were
        // asked.
        QTest::newRow("cancelled, no call for attention")
            << CancelledTwice << CsvMode::Lawyer << QList<bool>{true, true} << RunOutcome::Cancelled
            << QStringList{asked, asked,
                           QStringLiteral("tell 取得中断: 取得処理を中断しました。") + saved.arg(0) + continueWay}
            << ending(cancelled, false) + QStringList{idle} << 1;
        // Closing the window says nothing and shows only restoreCursor, and the header line stays
        // in the file.
        QTest::newRow("window closing")
            << WindowClosing << CsvMode::Lawyer << QList<bool>{} << RunOutcome::Closing << QStringList{}
            << QStringList{"restoreCursor"} << 1;
    }
    void finishRun()
    {
        QFETCH(Ending, ending);
        QFETCH(CsvMode, mode);
        QFETCH(QList<bool>, answers);
        QFETCH(RunOutcome, outcome);
        QFETCH(QStringList, said);
        QFETCH(QStringList, shownAtEnd);
        QFETCH(int, fileLines);
        // All answers are queued before the run, since the questions come up inside runTo.
        rig->dialogs.answers.append(answers);
        runTo(ending, mode);
        // runTo can fail a check inside the fixture, and the checks below would then look at an
        // unfinished run.
        if (QTest::currentTestFailed())
            return;

        const QString path = rig->run.csvPath();
        said.replaceInStrings(QStringLiteral("%path%"), path);
        said.replaceInStrings(QStringLiteral("%reason%"), rig->run.fileError());
        // The list of unread addresses is in the CSV's folder under a fixed name.
        said.replaceInStrings(QStringLiteral("%unread%"), QFileInfo(path).dir().filePath("out_未取得.txt"));
        shownAtEnd.replaceInStrings(QStringLiteral("%path%"), path);
        QVERIFY(!rig->run.isRunning());
        QCOMPARE(rig->outcomes(), QList<RunOutcome>{outcome});
        QCOMPARE(rig->said(), said);
        const QStringList &calls = rig->window.calls;
        QCOMPARE(calls.mid(calls.lastIndexOf(QStringLiteral("restoreCursor"))), shownAtEnd);
        // idle appears nowhere before the end, so its total count must equal its count in the
        // ending.
        QCOMPARE(calls.count(QStringLiteral("idle")), shownAtEnd.count(QStringLiteral("idle")));
        // Lines are counted by CRLF: one for the header plus one per row.
        if (fileLines < 0)
            QVERIFY(!QFile::exists(path));
        else
            QCOMPARE(FileBytes(path).count("\r\n"), fileLines);

        // The run has ended once and for all: nothing that comes later reaches it.
        const QStringList callsAtEnd = rig->window.calls;
        const QByteArray fileAtEnd = FileBytes(path);
        // Events arriving after the end, and then a stop for closing, must leave the outcomes,
        // messages, window calls and file bytes as they were.
        sendLateEvents();
        rig->run.stopForClose();
        QCOMPARE(rig->outcomes(), QList<RunOutcome>{outcome});
        QCOMPARE(rig->said(), said);
        QCOMPARE(rig->window.calls, callsAtEnd);
        QCOMPARE(FileBytes(path), fileAtEnd);
    }

    // After a whole run into a file named with a date, the end message names
    // the change list against the collection before it in the same folder.
    void wholeRunNamesItsChangeList_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("named");
        QTest::newRow("whole, named with a date") << CompletedWithRows << "弁護士リスト_2026-05-01.csv" << true;
        QTest::newRow("whole, named without a date") << CompletedWithRows << "弁護士リスト.csv" << false;
        QTest::newRow("a page unread: not whole") << CompletedWithUnreadPage << "弁護士リスト_2026-05-01.csv" << false;
    }
    void wholeRunNamesItsChangeList()
    {
        QFETCH(Ending, ending);
        QFETCH(QString, fileName);
        QFETCH(bool, named);
        // An earlier collection with an earlier date is placed in the same folder; it holds only
        // the header, so every entry of the new run counts as new.
        const QString before = pathOf("弁護士リスト_2026-04-01.csv");
        CsvFile earlier;
        QCOMPARE(earlier.open(before, CsvMode::Lawyer), CsvFile::OpenResult::Opened);
        QVERIFY(earlier.close());
        // No to the question of opening the file; the message shown with that question is the one
        // checked below.
        rig->dialogs.answers.enqueue(false);
        // For a completed run with rows, the pages are fed one by one so that each lawyer has a
        // number; the other endings go through runTo.
        if (ending == CompletedWithRows) {
            // Entries with their numbers, by which a change list knows them.
            start(OneCombination(), fileName);
            rig->list.completeNavigation();
            rig->list.answerPage(searchForm());
            rig->list.arriveAt(QUrl(resultUrl()));
            rig->list.answerPage(resultList(2, {detail(1), detail(2)}));
            rig->detail.completeNavigation();
            rig->detail.answerPage(lawyer(QStringLiteral("山田太郎"), QStringLiteral("10001")));
            QVERIFY(detailRequested(2));
            rig->detail.completeNavigation();
            rig->detail.answerPage(lawyer(QStringLiteral("佐藤花子"), QStringLiteral("10002")));
        } else {
            runTo(ending, CsvMode::Lawyer, fileName);
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!rig->run.isRunning());

        const QString changeList = pathOf("弁護士リスト_2026-05-01_変更.csv");
        // Both rows are new against the header-only earlier file: 2 new, none removed, none
        // changed.
        const QString note = QStringLiteral("\n前回の取得結果 %1 との変更一覧: 新規 2件、抹消 0件、変更 0件, %2").arg(before, changeList);
        const QString message = rig->dialogs.shown.value(0).text;
        // Only a whole run into a date-named file adds the note and writes the change list; a name
        // without a date, or an unread page, gives neither.
        QVERIFY2(message.contains(note) == named, qPrintable(message));
        QCOMPARE(QFile::exists(changeList), named);
    }

    void runAfterRunStartsAfresh()
    {
        start(OneCombination());
        rig->conversation.start(OneCombination()); // ignored while running
        QCOMPARE(rig->window.withPrefix(QStringLiteral("running ")).size(), 1);
        searchWithoutHits();
        QCOMPARE(rig->outcomes(), QList<RunOutcome>{RunOutcome::Completed});

        // Once the first run has completed, a new start takes a new file and navigates the list
        // browser again, making two navigations in all.
        start(OneCombination(), QStringLiteral("second.csv"));
        QVERIFY(rig->run.isRunning());
        QCOMPARE(rig->run.csvPath(), pathOf(QStringLiteral("second.csv")));
        QCOMPARE(rig->list.navigations().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestWindowConversation)
#include "test_windowconversation.moc"
