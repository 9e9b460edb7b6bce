// The window's conversation about an interrupted run: its record page by
// page, the question to continue it, and records that cannot be continued.
#include "conversationfixture.h"

class TestInterruptedRuns : public QObject, private ConversationFixture
{
    Q_OBJECT

private slots:
    void init() { makeRig(); }
    void cleanup() { removeRig(); }

    // The record follows the run page by page, stays after an interruption and goes with a completed run.
    void progressIsRecorded()
    {
        interruptAfterFirstEntry();
        const std::optional<ProgressRecord> record = ReadProgressRecord(recordPath());
        QVERIFY(record);
        QCOMPARE(record->csvPath, pathOf("out.csv"));
        QCOMPARE(record->classList, QList<int>{0});
        QCOMPARE(record->areaList, QStringList{QStringLiteral("東京都")});
        QCOMPARE(record->position, (RunPosition{0, 0, 1, detail(1), {2, 0, 1}}));
        QCOMPARE(record->fileLength, QFileInfo(pathOf("out.csv")).size());

        rig = std::make_unique<Rig>();
        rig->run.setProgressRecords(records());
        rig->dialogs.answers.enqueue(false); // not the interrupted run
        start(OneCombination());
        QCOMPARE(ReadProgressRecord(recordPath())->position, RunPosition{});
        searchWithoutHits();
        QVERIFY(!rig->run.isRunning());
        QVERIFY(!QFile::exists(recordPath()));
    }

    void interruptedRunContinues_data()
    {
        QTest::addColumn<CsvEncoding>("fileType");   // chosen for the interrupted run
        QTest::addColumn<CsvEncoding>("offeredNow"); // the window's file type when it is continued
        QTest::newRow("cp932") << CsvEncoding::CodePage932 << CsvEncoding::CodePage932;
        QTest::newRow("utf-8") << CsvEncoding::Utf8 << CsvEncoding::Utf8;
        QTest::newRow("utf-8, cp932 chosen since") << CsvEncoding::Utf8 << CsvEncoding::CodePage932;
        QTest::newRow("cp932, utf-8 chosen since") << CsvEncoding::CodePage932 << CsvEncoding::Utf8;
    }
    // Yes: no save dialog; the file is cut back to its last recorded line and
    // the run goes on after the last entry done, in the file's own encoding.
    void interruptedRunContinues()
    {
        QFETCH(CsvEncoding, fileType);
        QFETCH(CsvEncoding, offeredNow);
        rig->dialogs.fileType = fileType;
        interruptAfterFirstEntry();
        QCOMPARE(ReadProgressRecord(recordPath())->encoding, fileType);
        const QByteArray recorded = FileBytes(pathOf("out.csv"));
        QFile file(pathOf("out.csv"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("\"half a line"); // as a kill in the middle of a write leaves it
        file.close();

        rig = std::make_unique<Rig>();
        rig->run.setProgressRecords(records());
        rig->dialogs.answers.enqueue(true);
        RunRequest request = OneCombination();
        request.encoding = offeredNow;
        rig->conversation.start(request);
        QCOMPARE(rig->said().first(), QStringLiteral("ask 取得再開: 前回の取得処理は途中で終了しています。\n"
                                                     "（out.csv、1行まで取得済み）\n続きから取得しますか？"));
        QVERIFY(rig->dialogs.offeredName.isEmpty());
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultList(2, {detail(1), detail(2)}));
        QCOMPARE(rig->detail.navigations(), QStringList{detail(2)});
        QCOMPARE(rig->window.withPrefix(QStringLiteral("status ")).last(), QStringLiteral("弁護士 - 東京都 : 1/2件 取得中..."));
        rig->dialogs.answers.enqueue(false);
        readDetail(QStringLiteral("𠮷田花子"));
        QCOMPARE(rig->outcomes(), QList<RunOutcome>{RunOutcome::Completed});
        const QStringList values = ParseLawyerDetail(*PageTextAsRead(lawyer(QStringLiteral("𠮷田花子"))), detail(2));
        QCOMPARE(values.at(4), QStringLiteral("𠮷田花子"));
        QCOMPARE(FileBytes(pathOf("out.csv")), recorded + LineBytes(values, fileType));
        QCOMPARE(recorded.startsWith("\xEF\xBB\xBF"), fileType == CsvEncoding::Utf8);
        QVERIFY(!QFile::exists(recordPath()));
    }

    // A record not written for longer than a collection's pause is not used
    // unasked: the question names the file, how far it came and when it was
    // left, and a stray Enter starts anew. Yes continues it all the same.
    void oldRecordIsAskedAbout_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("old");
        QTest::newRow("two weeks: the usual question") << 14 << true << false;
        QTest::newRow("old, continued") << ProgressRecords::OldAfterDays + 2 << true << true;
        QTest::newRow("old, a new run") << ProgressRecords::OldAfterDays + 2 << false << true;
    }
    void oldRecordIsAskedAbout()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, answer);
        QFETCH(bool, old);
        interruptAfterFirstEntry();
        const QDateTime left = QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(9, 5));
        {
            QFile record(recordPath());
            QVERIFY(record.open(QIODevice::ReadWrite));
            QVERIFY(record.setFileTime(left, QFileDevice::FileModificationTime));
        }
        const QByteArray written = FileBytes(pathOf("out.csv"));

        rig = std::make_unique<Rig>();
        rig->run.setProgressRecords(records());
        rig->dialogs.answers.enqueue(answer);
        start(OneCombination(), QStringLiteral("new.csv"));
        const QString question =
            old ? QStringLiteral("ask 取得再開 (No): 前回の取得処理は途中で終了しています。\n"
                                 "（out.csv、1行まで取得済み、%1 に中断）\n"
                                 "この記録は30日以上前のもので、その後にサイトの一覧が変わっているかもしれません。\n"
                                 "続きから取得しますか？")
                      .arg(left.toString(QStringLiteral("yyyy年M月d日 09:05")))
                : QStringLiteral("ask 取得再開: 前回の取得処理は途中で終了しています。\n（out.csv、1行まで取得済み）\n"
                                 "続きから取得しますか？");
        QCOMPARE(rig->said(), QStringList{question});
        QVERIFY(rig->run.isRunning());
        QCOMPARE(rig->run.csvPath(), pathOf(answer ? "out.csv" : "new.csv"));
        QCOMPARE(rig->dialogs.offeredName.isEmpty(), answer);
        if (!answer)
            QCOMPARE(FileBytes(pathOf("out.csv")), written);
    }

    // A file the run cannot prove it wrote is not continued and not touched:
    // the user is told why, and a new run in a file of their choosing is offered.
    void fileNotAsLeftStartsANewRun_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        const QString kept = QStringLiteral("ファイルはそのままにします。\n");
        QTest::newRow("file gone") << "gone" << "前回のファイルが見つからないか、記録より短くなっているため、続きから取得できません。\n";
        QTest::newRow("file shorter") << "shorter" << "前回のファイルが中断の後に変更されているため、続きから取得できません。" + kept;
        QTest::newRow("a line changed") << "changed" << "前回のファイルが中断の後に変更されているため、続きから取得できません。" + kept;
        QTest::newRow("another file in its place") << "replaced"
                                                   << "前回のファイルの場所に別のファイルかリンクがあるため、続きから取得できません。" + kept;
        QTest::newRow("a link in its place") << "link" << "前回のファイルの場所に別のファイルかリンクがあるため、続きから取得できません。" + kept;
        QTest::newRow("made read-only") << "read-only" << "前回のファイルが読み取り専用になっているため、続きから取得できません。" + kept;
    }
    void fileNotAsLeftStartsANewRun()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        interruptAfterFirstEntry();
        const QString left = pathOf("out.csv");
        QByteArray bytes = FileBytes(left);
        if (fault == "gone") {
            QVERIFY(QFile::remove(left));
        } else if (fault == "shorter") {
            QVERIFY(QFile::resize(left, 10));
        } else if (fault == "changed") {
            bytes[bytes.size() - 4] = 'X';
        } else if (fault == "replaced") {
            // The same bytes, but another file: the old one kept elsewhere.
            QVERIFY(QFile::rename(left, pathOf("old.csv")));
        } else if (fault == "link") {
            QVERIFY(QFile::rename(left, pathOf("mine.csv")));
            QVERIFY(QFile::link(pathOf("mine.csv"), left));
        } else if (fault == "read-only") {
            QVERIFY(QFile::setPermissions(left, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        if (fault == "changed" || fault == "replaced") {
            QFile file(left);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QDir folder(dir->path());
        QMap<QString, QByteArray> before;
        for (const QString &name : folder.entryList(QDir::Files))
            before[name] = FileBytes(pathOf(name));
        before.remove(QStringLiteral("progress.json"));

        rig = std::make_unique<Rig>();
        rig->run.setProgressRecords(records());
        rig->dialogs.answers.enqueue(true);
        start(OneCombination(), QStringLiteral("new.csv"));
        const QStringList said = rig->said();
        QVERIFY2(said.size() >= 2, qPrintable(said.join(" | ")));
        QVERIFY2(said.at(0).startsWith(QStringLiteral("ask 取得再開: 前回の取得処理は途中で終了しています。\n（out.csv")),
                 qPrintable(said.at(0)));
        QCOMPARE(said.at(1), "tell 取得再開: " + message + left + QStringLiteral("\n新しく取得します。"));
        QCOMPARE(rig->run.csvPath(), pathOf("new.csv"));
        QCOMPARE(ReadProgressRecord(recordPath())->position, RunPosition{});
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(FileBytes(pathOf(it.key())) == it.value(), qPrintable(it.key()));
    }

    // Only a record of the same mode, classes, areas and order is offered; a damaged or foreign one is ignored.
    void otherRecordsAreNotOffered_data()
    {
        QTest::addColumn<RunRequest>("request");
        const RunRequest tokyo = OneCombination();
        RunRequest osaka = tokyo;
        osaka.checkedAreas = {QStringLiteral("大阪府")};
        RunRequest sorted = tokyo;
        sorted.sortIndex = 2;
        QTest::newRow("other area") << osaka;
        QTest::newRow("other order") << sorted;
    }
    void otherRecordsAreNotOffered()
    {
        QFETCH(RunRequest, request);
        interruptAfterFirstEntry();
        rig = std::make_unique<Rig>();
        rig->run.setProgressRecords(records());
        start(request, QStringLiteral("new.csv"));
        QVERIFY(rig->said().isEmpty());
        QCOMPARE(rig->run.csvPath(), pathOf("new.csv"));
        QVERIFY(rig->run.isRunning());
    }

    void damagedRecordStartsNothing_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("not JSON") << QByteArray("{\"format\": \"lodorin-progress-1\", ");
        QTest::newRow("another format") << QByteArray(R"({"format":"other","csvPath":"/tmp/x.csv"})");
        QTest::newRow("position beyond the lists")
            << QByteArray(R"({"format":"lodorin-progress-1","csvPath":"/tmp/x.csv","mode":0,"ctgrList":[0],)"
                          R"("areaList":["東京都"],"sort":0,"ctgrPos":0,"areaPos":3,"entriesDone":1,"fileLength":10})");
        QTest::newRow("unknown encoding")
            << QByteArray(R"({"format":"lodorin-progress-1","csvPath":"/tmp/x.csv","mode":0,"ctgrList":[0],)"
                          R"("areaList":["東京都"],"sort":0,"ctgrPos":0,"areaPos":0,"entriesDone":1,"fileLength":10,)"
                          R"("encoding":"latin1"})");
        QTest::newRow("negative length")
            << QByteArray(R"({"format":"lodorin-progress-1","csvPath":"/tmp/x.csv","mode":0,"ctgrList":[0],)"
                          R"("areaList":["東京都"],"sort":0,"ctgrPos":0,"areaPos":0,"entriesDone":1,"fileLength":-4})");
    }

    // A record that is damaged is named, with its path, before anything else
    // happens: no question, no save dialog, no run; it stays as it is.
    void damagedRecordStartsNothing()
    {
        QFETCH(QByteArray, record);
        QVERIFY(QDir().mkpath(pathOf(QStringLiteral("progress"))));
        QFile file(recordPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record);
        file.close();
        rig->run.setProgressRecords(records());
        start(OneCombination(), QStringLiteral("new.csv"));
        QCOMPARE(rig->dialogs.shown.size(), 1);
        const QString damage = QStringLiteral("壊れています（途中で切れているか、空か、Lodorin の記録ではない内容です）");
        QCOMPARE(rig->dialogs.lastText(), RunTexts::recordDamaged({recordPath(), damage}));
        QCOMPARE(rig->dialogs.fileNames.size(), 1); // never asked for
        verifyNothingStarted();
        QCOMPARE(FileBytes(recordPath()), record);
        QVERIFY(!QFile::exists(pathOf("new.csv")));
    }
};

QTEST_GUILESS_MAIN(TestInterruptedRuns)
#include "test_interruptedruns.moc"
