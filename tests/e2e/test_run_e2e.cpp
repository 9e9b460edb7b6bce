// Complete runs from the start button to the finished file: the real window,
// real hidden browsers and the imitation site on 127.0.0.1.
#include "runfixture.h"
#include "runoutcomeprinting.h"

#include "run/acquisitionrun.h"
#include "shell/mainwindow.h"
#include "messages/runtexts.h"
#include "shell/windowconversation.h"
#include "webengine/webenginebrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEngineView>
#include <QtTest>

namespace {

// The pause of runs whose requests are checked for it.
constexpr int pacedMs = 600;

// The requests the run's gate lets out from now on, each with the time on its clock.
struct GateLog : QSignalSpy
{
    explicit GateLog(const RunFixture &run)
        : QSignalSpy(&run.window->acquisitionRun().requestGate(), &RequestGate::letOut)
    {
    }
    qint64 time(qsizetype request) const { return at(request).at(0).toLongLong(); }
};

// What breaks the rule that every request the site heard is one the gate let
// out, a pause after the one before on the gate's clock: empty when none.
QStringList unpaced(const RunFixture &run, const GateLog &gate, int pauseMs)
{
    QStringList broken;
    const QList<DirectorySite::Request> requests = run.site.requests();
    if (requests.size() != gate.size())
        broken << QStringLiteral("the site heard %1 requests, the gate let out %2").arg(requests.size()).arg(gate.size());
    for (qsizetype i = 1; i < gate.size(); ++i) {
        if (gate.time(i) - gate.time(i - 1) < pauseMs)
            broken << QStringLiteral("request %1 let out %2 ms after the one before").arg(i).arg(gate.time(i) - gate.time(i - 1));
    }
    return broken;
}

// Where every end message says the lines went.
QString saved(const RunFixture &run)
{
    return "\n保存先: " + run.csvPath() + "（" + QLocale(QLocale::Japanese).toString(run.writtenRows().size()) + "行）";
}

QString completed(const RunFixture &run, int category = 0)
{
    return QString(category == 0 ? "弁護士" : "法人") + "情報の取得処理が完了しました。" + saved(run)
           + "\n保存したファイルを開きますか？";
}

const QString continueWay = "\n同じ条件のまま「取得」を押すと、続きから取得できます。";
// The end message of a run that had no response: its last page, and how it failed.
bool SaysNoResponse(const QString &text, const QString &how, const QString &tail)
{
    return text.startsWith("サイトから応答がないため処理を中断しました。\n最後に読めなかったページ: http://127.0.0.1:")
           && text.contains("（" + how + "）\n取得済みの情報はファイルに保存されています。") && text.endsWith(tail);
}

// The keyboard is with a control of the window, not with a hidden page.
bool focusOnAControl(const RunFixture &run)
{
    for (const QWidget *w = run.window->focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QWebEngineView *>(w))
            return false;
    }
    return run.window->focusWidget() == run.ui->btnAction;
}

} // namespace

class TestRunEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void completeRuns_data();
    void completeRuns();
    void startPositionSkipsEarlierPages();
    void nothingFound();
    void challengePage();
    void cancelOnceThenTwice();
    void closingDuringRun();
    void terminationDuringRun();
    void closingWhileTheLastQuestionIsOpen();
    void unreadableDetailPage_data();
    void unreadableDetailPage();
    void resultListThatLeadsAstray_data();
    void resultListThatLeadsAstray();
    void resultPageWithServerError_data();
    void resultPageWithServerError();
    void searchWhoseResultsNeverCome_data();
    void searchWhoseResultsNeverCome();
    void writeFailureKeepsEarlierLines();
    void onlyWhatReadingNeeds();
    void waitsAsTheDirectoryAsks();
    void lateEventsAfterForcedCancel();
};

void TestRunEndToEnd::completeRuns_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QList<int>>("classes");
    QTest::addColumn<int>("areaScope");
    QTest::addColumn<QStringList>("areas");
    QTest::addColumn<int>("sort");
    QTest::newRow("lawyers, two prefectures, several pages")
        << 0 << QList<int>{0, 1} << 0 << QStringList{"宮城県", "沖縄県"} << 0;
    QTest::newRow("lawyers, cities of 東京都, name descending")
        << 0 << QList<int>{0} << 13 << QStringList{"千代田区", "港区"} << 3;
    QTest::newRow("corporations, cities of 大阪府, bar ascending")
        << 1 << QList<int>{0, 2} << 27 << QStringList{"大阪市", "堺市"} << 4;
}

void TestRunEndToEnd::completeRuns()
{
    QFETCH(int, category);
    QFETCH(QList<int>, classes);
    QFETCH(int, areaScope);
    QFETCH(QStringList, areas);
    QFETCH(int, sort);
    RunFixture run(SmallSite(7));
    run.choose(category, classes, areaScope, areas, sort);
    run.dialogs.answers.enqueue(false); // do not open the file
    run.start();
    QCOMPARE(run.ui->prgBar->maximum(), int(classes.size() * areas.size()) * WindowConversation::ProgressSteps);
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);

    QStringList areaTexts;
    for (const QString &area : areas)
        areaTexts.append(areaScope > 0 ? run.ui->cmbArea->itemText(areaScope) + area : area);
    const QList<QStringList> expected = run.expectedRows(category, classes, areaTexts, sort);
    QVERIFY(expected.size() > 5); // more than one result page
    QCOMPARE(run.writtenRows(), expected);
    QVERIFY(run.fileBytes().endsWith("\r\n"));
    QCOMPARE(run.dialogs.shown.last().text, completed(run, category));
    QVERIFY(run.dialogs.shown.last().defaultNo);
    QVERIFY(run.ui->btnAction->isEnabled());
    QVERIFY(focusOnAControl(run));
    QCOMPARE(run.ui->prgBar->value(), 0);
    QVERIFY(run.ui->lblStatus->text().isEmpty());
    const QString offered = areaScope > 0 ? run.ui->cmbArea->itemText(areaScope) + "_" : QString();
    QCOMPARE(run.dialogs.offeredName, offered + (category == 0 ? "弁護士リスト.csv" : "弁護士法人リスト.csv"));
}

void TestRunEndToEnd::startPositionSkipsEarlierPages()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"大阪府", "沖縄県"});
    run.ui->chkCount->setChecked(true);
    run.ui->edtCount->setText("12"); // on the third page of five entries
    run.dialogs.answers.enqueue(false);
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QList<QStringList> expected = run.expectedRows(0, {0}, {"大阪府", "沖縄県"});
    QVERIFY(run.expectedRows(0, {0}, {"大阪府"}).size() > 15);
    expected.remove(0, 10); // pages one and two are read for their links only
    QCOMPARE(run.writtenRows(), expected);
    int detailRequests = 0;
    for (const auto &request : run.site.requests())
        detailRequests += request.path.contains("/detail/") ? 1 : 0;
    QCOMPARE(detailRequests, expected.size());
}

void TestRunEndToEnd::nothingFound()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {2}, 0, {"北海道"}); // Okinawa special members only live in Okinawa
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QVERIFY(run.writtenRows().isEmpty());
    QCOMPARE(run.dialogs.shown.last().text, "該当する弁護士情報は見つかりませんでした。" + saved(run));
    QCOMPARE(run.dialogs.shown.last().caption, "検索終了");
}

void TestRunEndToEnd::challengePage()
{
    SiteOptions options = SmallSite(7);
    options.challengeFirst = 1;
    RunFixture run(options);
    run.choose(0, {0}, 0, {"宮城県"});
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Challenge);
    // The way on is named, and offered at once; not taken here.
    QCOMPARE(run.dialogs.shown.last().kind, "ask");
    QCOMPARE(run.dialogs.shown.last().text,
             "サイトへのアクセスができませんでした。\nしばらく時間を置いてから再度実行してください。" + saved(run)
                 + "\n右クリックメニュー（またはメニューキー）の「アクセス制限確認(&D)」で確認を済ませてから、"
                   "同じ条件のまま「取得」を押すと、続きから取得できます。\nアクセス制限確認を今すぐ開きますか？");
    QVERIFY(!run.dialogs.shown.last().defaultNo);
    QVERIFY(run.writtenRows().isEmpty());
    QVERIFY(run.ui->btnAction->isEnabled());
}

void TestRunEndToEnd::cancelOnceThenTwice()
{
    SiteOptions options = SmallSite(7);
    RunFixture run(options);
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(300);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 2, 30000);

    // Answered No: the run goes on.
    run.dialogs.answers.enqueue(false);
    run.ui->btnCancel->click();
    QVERIFY(run.ui->btnCancel->isEnabled());

    // First confirmed cancel: the run ends at its next event, and says what it left.
    const int before = int(run.dialogs.shown.size());
    run.dialogs.answers.enqueue(true);
    run.ui->btnCancel->click();
    QCOMPARE(run.waitForEnd(), RunOutcome::Cancelled);
    QCOMPARE(run.dialogs.shown.size(), before + 2); // the question and the end message
    QCOMPARE(run.dialogs.shown.last().text, "取得処理を中断しました。" + saved(run) + continueWay);
    const auto rows = run.writtenRows();
    QCOMPARE(rows, run.expectedRows(0, {0}, {"宮城県"}).mid(0, rows.size()));

    // While a page never answers, the first confirmed cancel ends the run at
    // once: the page not come holds nothing to keep.
    options.hangingDetail = run.site.data().search(0, 0, "宮城県", "", "").at(1);
    RunFixture hanging(options);
    hanging.choose(0, {0}, 0, {"宮城県"});
    hanging.start(30);
    QTRY_VERIFY_WITH_TIMEOUT(hanging.writtenRows().size() == 1, 30000);
    QTest::qWait(300);
    hanging.dialogs.answers.enqueue(true);
    hanging.ui->btnCancel->click();
    QCOMPARE(hanging.waitForEnd(1000), RunOutcome::Cancelled);
    QVERIFY(hanging.ui->btnAction->isEnabled());
    QCOMPARE(hanging.writtenRows().size(), 1);
}

void TestRunEndToEnd::closingDuringRun()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(300);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 1, 30000);
    run.dialogs.answers.enqueue(false);
    QVERIFY(!run.window->close());
    QVERIFY(run.ui->btnCancel->isEnabled());

    run.dialogs.answers.enqueue(true);
    QVERIFY(run.window->close());
    QCOMPARE(run.waitForEnd(1000), RunOutcome::Closing);
    const auto rows = run.writtenRows();
    QCOMPARE(rows, run.expectedRows(0, {0}, {"宮城県"}).mid(0, rows.size()));
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("Category=100\r\n"));
}

void TestRunEndToEnd::terminationDuringRun()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(300);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 1, 30000);
    const int asked = int(run.dialogs.shown.size());
    run.window->closeConfirmed(); // what SIGTERM and SIGINT do
    QCOMPARE(run.waitForEnd(1000), RunOutcome::Closing);
    QCOMPARE(run.dialogs.shown.size(), asked);
    QVERIFY(!run.window->isVisible());
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("[Config]"));
}

void TestRunEndToEnd::closingWhileTheLastQuestionIsOpen()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"沖縄県"});
    bool closed = false;
    run.dialogs.whileAsking = [&] { closed = run.window->close(); };
    run.dialogs.answers.enqueue(false);
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    // The run had ended: closing asks nothing more and keeps the conditions.
    QVERIFY(closed);
    QCOMPARE(run.dialogs.shown.size(), 1);
    QCOMPARE(run.dialogs.shown.last().text, completed(run));
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("[Config]"));
}

// Page 2's 次へ leads to another host or back to page 1: the area ends there, no
// result page is read twice, the other host hears nothing, and the run does not
// end as a normal completion.
void TestRunEndToEnd::resultListThatLeadsAstray_data()
{
    QTest::addColumn<QString>("astray");
    QTest::newRow("another host") << "other host";
    QTest::newRow("back to page 1") << "back";
    QTest::newRow("page 2 again, its query changed") << "again";
}

void TestRunEndToEnd::resultListThatLeadsAstray()
{
    QFETCH(QString, astray);
    QTcpServer elsewhere; // stands for another host and counts who calls
    QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
    int calls = 0;
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] { ++calls; });
    SiteOptions options = SmallSite(7);
    options.nextLeadsBack = astray == "back";
    options.nextRepeatsPage = astray == "again";
    if (astray == "other host")
        options.strayNextLink = QString("http://localhost:%1/general_search/result?page=3").arg(elsewhere.serverPort());
    RunFixture run(options);
    const GateLog gate(run);
    run.choose(0, {0}, 0, {"大阪府", "宮城県"});
    run.start(pacedMs);
    QCOMPARE(run.waitForEnd(), RunOutcome::ListNotFollowed);
    const QList<QStringList> osaka = run.expectedRows(0, {0}, {"大阪府"});
    QVERIFY(osaka.size() > 10);
    QCOMPARE(run.writtenRows(), run.expectedRows(0, {0}, {"宮城県"}) + osaka.mid(0, 10));
    // The area's count says how much of it is missing.
    const QString osakaCount = QString("大阪府・弁護士: 一覧 %1件、取得 10件").arg(osaka.size())
                               + (astray == "again" ? "、重複 5件" : "");
    QCOMPARE(run.dialogs.shown.last().text,
             "検索結果の一覧を最後までたどれなかったため、取得できなかった情報があります。"
             "\n一覧の件数と取得した件数が合わない検索があります。取得漏れがあるかもしれません。\n"
                 + osakaCount + "\n取得済みの情報はファイルに保存されています。" + saved(run) + "\n続きからの取得はできません。");
    QCOMPARE(calls, 0);
    QStringList resultPages;
    for (const auto &request : run.site.requests()) {
        if (request.path.startsWith("/general_search/result"))
            resultPages << request.path + '?' + request.query;
    }
    QCOMPARE(resultPages.removeDuplicates(), 0);
    QVERIFY2(unpaced(run, gate, pacedMs).isEmpty(), qPrintable(unpaced(run, gate, pacedMs).join(", ")));
}

// A detail page that cannot be read is tried three times, writes no line and
// is counted in the end message; the walk goes on with the next one, at the
// pause from the request before, whatever the page did.
void TestRunEndToEnd::unreadableDetailPage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("HTTP 500") << "error";
    QTest::newRow("no detail table") << "maintenance";
    QTest::newRow("login asked for") << "login";
    QTest::newRow("never finishes") << "hang";
    // The engine would send it again at once on a new connection, had the
    // dropped one been reused.
    QTest::newRow("connection closed unanswered") << "drop";
}

void TestRunEndToEnd::unreadableDetailPage()
{
    QFETCH(QString, fault);
    SiteOptions options = SmallSite(7);
    RunFixture probe(options);
    const QString broken = probe.site.data().search(0, 0, "宮城県", "", "").at(1);
    if (fault == "error")
        options.failingDetail = broken;
    else if (fault == "maintenance")
        options.notDetailPage = broken;
    else if (fault == "login")
        options.loginDetail = broken;
    else if (fault == "drop")
        options.droppedDetail = broken;
    else
        options.hangingDetail = broken;
    RunFixture run(options);
    const GateLog gate(run);
    run.choose(0, {0}, 0, {"宮城県"});
    run.dialogs.answers.enqueue(false);
    run.start(pacedMs, 1500);
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QList<QStringList> expected = run.expectedRows(0, {0}, {"宮城県"});
    expected.removeAt(1);
    QCOMPARE(run.writtenRows(), expected);
    QCOMPARE(run.requestCount("/general_search/detail/" + broken), 3);
    QVERIFY2(unpaced(run, gate, pacedMs).isEmpty(), qPrintable(unpaced(run, gate, pacedMs).join(", ")));
    const QString unreadList = QFileInfo(run.csvPath()).dir().filePath(QFileInfo(run.csvPath()).completeBaseName() + "_未取得.txt");
    QCOMPARE(run.dialogs.shown.last().text, "弁護士情報の取得処理が完了しました。\n読み込めなかったページが1件あります。\nそのアドレスは "
                                                + unreadList + " にあります。同じ条件で続きから取得すると、そのページから読み直します。"
                                                + saved(run) + "\n保存したファイルを開きますか？");
    QFile unread(unreadList);
    QVERIFY(unread.open(QIODevice::ReadOnly));
    QVERIFY(unread.readAll().contains(broken.toUtf8()));
}

// Pages that bring stylesheets, fonts, images, an icon and a prefetch, all
// uncacheable: none of these is asked for, only the pages and their scripts.
// A detail page that fetches and reloads a frame again and again is held to
// the bound of its own requests; read before it overran, or not read and
// named, never read twice.
void TestRunEndToEnd::onlyWhatReadingNeeds()
{
    SiteOptions options = SmallSite(7);
    options.assetPages = true;
    const QString chatty = RunFixture(options).site.data().search(0, 0, "宮城県", "", "").at(2);
    options.chattyDetail = chatty;
    RunFixture run(options);
    run.choose(0, {0}, 0, {"宮城県"});
    run.dialogs.answers.enqueue(false);
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QList<QStringList> expected = run.expectedRows(0, {0}, {"宮城県"});
    const QList<QStringList> rows = run.writtenRows();
    if (rows.size() < expected.size()) {
        expected.removeAt(2);
        QVERIFY(run.dialogs.shown.last().text.contains("読み込めなかったページが1件あります。"));
    }
    QCOMPARE(rows, expected);
    for (const QString &unwanted : {"/assets/site.css", "/assets/site.woff2", "/assets/logo.png", "/assets/back.png",
                                    "/assets/favicon.ico", "/favicon.ico", "/assets/next.html"})
        QCOMPARE(run.requestCount(unwanted), 0);
    QVERIFY(run.requestCount("/assets/site.js") > 0); // a script the page's forms may need
    QVERIFY(run.requestCount("/assets/data.json") > 0);
    // Between two pages the run asks for, the directory hears no more than the bound of a page's own requests.
    int own = 0;
    int most = 0;
    for (const DirectorySite::Request &request : run.site.requests()) {
        own = request.path.startsWith("/assets/") ? own + 1 : 0;
        most = qMax(most, own);
    }
    QVERIFY2(most <= WebEngineBrowser::MaxOwnRequests, qPrintable(QString::number(most)));
    QCOMPARE(run.requestCount("/general_search/detail/" + chatty), 1);
}

// A detail page answered 503 with "Retry-After: 6" three times: the first
// answer comes before Lodorin watches for the header, so it backs off as after
// a failure; the others are seen, and each time the gate lets the page out
// again no sooner than six seconds later on its clock, the status line saying
// why meanwhile. A wait asked for spends none of the page's three attempts:
// the run completes whole.
void TestRunEndToEnd::waitsAsTheDirectoryAsks()
{
    SiteOptions options = SmallSite(7);
    const QString busy = RunFixture(options).site.data().search(0, 0, "宮城県", "", "").at(1);
    options.busyDetails = {busy};
    options.busyRetryAfter = "6";
    options.busyTimes = 3;
    RunFixture run(options);
    const GateLog gate(run);
    run.window->acquisitionRun().setBusyWaits(5000, 15 * 60000);
    run.choose(0, {0}, 0, {"宮城県"});
    run.dialogs.answers.enqueue(false);
    QStringList statuses;
    QObject::connect(&run.window->acquisitionRun(), &AcquisitionRun::advanced, [&](const RunProgress &progress) {
        if (progress.status.waitSeconds > 0)
            statuses << RunTexts::status(progress.status);
    });
    run.start();
    QCOMPARE(run.waitForEnd(60000), RunOutcome::Completed);
    QCOMPARE(run.writtenRows(), run.expectedRows(0, {0}, {"宮城県"}));
    // The site heard the requests in the order the gate let them out.
    const QList<DirectorySite::Request> requests = run.site.requests();
    QCOMPARE(requests.size(), gate.size());
    QList<qint64> asked;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests.at(i).path.endsWith("/" + busy))
            asked << gate.time(i);
    }
    QCOMPARE(asked.size(), 4);
    QVERIFY2(asked[2] - asked[1] >= 6000, qPrintable(QString::number(asked[2] - asked[1])));
    QVERIFY2(asked[3] - asked[2] >= 6000, qPrintable(QString::number(asked[3] - asked[2])));
    QVERIFY(statuses.contains("サイトの指示で待機中（あと約1分）"));
}

// A following result page that answers HTTP 500 is loaded again after the pause:
// once recovers the whole list, for good ends the run with the no-response message.
void TestRunEndToEnd::resultPageWithServerError_data()
{
    QTest::addColumn<int>("failures");
    QTest::newRow("once") << 1;
    QTest::newRow("for good") << -1;
}

void TestRunEndToEnd::resultPageWithServerError()
{
    QFETCH(int, failures);
    SiteOptions options = SmallSite(7);
    options.failingResultPage = 2;
    options.resultPageFailures = failures;
    RunFixture run(options);
    run.choose(0, {0}, 0, {"大阪府"});
    run.dialogs.answers.enqueue(false);
    run.start();
    const QList<QStringList> expected = run.expectedRows(0, {0}, {"大阪府"});
    QVERIFY2(expected.size() > 10, qPrintable(QString::number(expected.size()))); // three result pages at least
    int pageTwoRequests = 0;
    if (failures == 1) {
        QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
        QCOMPARE(run.writtenRows(), expected);
        QCOMPARE(run.dialogs.shown.last().text, completed(run));
    } else {
        QCOMPARE(run.waitForEnd(), RunOutcome::NoResponse);
        QCOMPARE(run.writtenRows(), expected.mid(0, 5));
        QVERIFY2(SaysNoResponse(run.dialogs.shown.last().text, "HTTP 500", saved(run) + continueWay),
                 qPrintable(run.dialogs.shown.last().text));
    }
    for (const auto &request : run.site.requests())
        pageTwoRequests += request.path.startsWith("/general_search/result") && request.query.contains("page=2");
    QCOMPARE(pageTwoRequests, failures == 1 ? 2 : 3);
}

// A first result page that fails for good, whichever way, ends the run for want
// of a response after three attempts, each sent again from the search form.
void TestRunEndToEnd::searchWhoseResultsNeverCome_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("requestsEach"); // what one attempt asks of the result page
    QTest::newRow("HTTP 500") << "error" << 1;
    QTest::newRow("redirect loop") << "loop" << 6; // the request and five hops
    QTest::newRow("never finishes") << "hang" << 1;
}

void TestRunEndToEnd::searchWhoseResultsNeverCome()
{
    QFETCH(QString, fault);
    QFETCH(int, requestsEach);
    SiteOptions options = SmallSite(7);
    options.failingResultPage = 1;
    options.resultPageFault = fault;
    RunFixture run(options);
    const GateLog gate(run);
    run.choose(0, {0}, 0, {"宮城県"});
    // Time enough for the hops of a loop, each at the pause; a page that never finishes waits that long.
    run.start(pacedMs, fault == "hang" ? 1500 : 10000);
    QCOMPARE(run.waitForEnd(), RunOutcome::NoResponse);
    const QString how = fault == "error" ? "HTTP 500" : fault == "loop" ? "転送が多すぎます" : "時間内に応答がありませんでした";
    QVERIFY2(SaysNoResponse(run.dialogs.shown.last().text, how, saved(run) + continueWay),
             qPrintable(run.dialogs.shown.last().text));
    // At most three attempts, each through the form; on a loaded machine a
    // slow form may spend one of them itself.
    const int results = run.requestCount("/general_search/result");
    QVERIFY2(results >= requestsEach && results <= 3 * requestsEach, qPrintable(QString::number(results)));
    QVERIFY(run.site.requests().count() <= 3 * (requestsEach + 1));
    QVERIFY(run.writtenRows().isEmpty());
    QVERIFY2(unpaced(run, gate, pacedMs).isEmpty(), qPrintable(unpaced(run, gate, pacedMs).join(", ")));
}

void TestRunEndToEnd::writeFailureKeepsEarlierLines()
{
    // A real full disk: a small filesystem of its own holds the file.
    QTemporaryDir disk;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=8k", "lodorin-test", disk.path()}) != 0)
        QSKIP("mounting a small filesystem needs root");
    QFile filler(disk.filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(4096, 'x')); // leaves one page for the file
    filler.close();

    RunFixture run(SmallSite(7));
    run.setCsvPath(disk.filePath("out.csv"));
    run.choose(0, {0}, 0, {"大阪府"});
    run.start();
    const std::optional<RunOutcome> outcome = run.waitForEnd();
    const auto rows = run.writtenRows();
    const QByteArray bytes = run.fileBytes();
    QProcess::execute("umount", {disk.path()});
    QCOMPARE(outcome, RunOutcome::WriteFailed);
    // The reason comes from the system: the disk refused the line.
    QCOMPARE(run.dialogs.shown.last().text, "ファイルへの書き込みに失敗したため処理を中断しました。\n" + run.csvPath() + ": "
                                                + run.window->acquisitionRun().fileError() + "\n保存先: " + run.csvPath()
                                                + "（" + QLocale(QLocale::Japanese).toString(rows.size()) + "行）" + continueWay);
    QVERIFY(!run.window->acquisitionRun().fileError().isEmpty());
    QVERIFY(rows.size() > 3);
    QCOMPARE(rows, run.expectedRows(0, {0}, {"大阪府"}).mid(0, rows.size()));
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(run.ui->btnAction->isEnabled());
}

void TestRunEndToEnd::lateEventsAfterForcedCancel()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(30);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 3, 30000);
    run.dialogs.answers.enqueue(true);
    run.dialogs.answers.enqueue(true);
    run.ui->btnCancel->click();
    run.ui->btnCancel->click();
    QCOMPARE(run.waitForEnd(1000), RunOutcome::Cancelled);
    const QByteArray cancelled = run.fileBytes();
    QTest::qWait(500); // whatever the browsers still had in hand arrives now
    QCOMPARE(run.fileBytes(), cancelled);

    // The next run at once is not disturbed by the previous one's leftovers.
    run.dialogs.answers.enqueue(false);
    run.start(30);
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(run.writtenRows(), run.expectedRows(0, {0}, {"宮城県"}));
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRunEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_run_e2e.moc"
