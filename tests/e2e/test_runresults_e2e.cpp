// Runs from the start button to their end: the real window, real hidden
// browsers and the imitation site on 127.0.0.1. The files they leave, and what
// the directory heard of them.
#include "runchecks.h"

#include "messages/runtexts.h"
#include "shell/windowconversation.h"
#include "webengine/webenginebrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

namespace {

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

class TestRunResultsEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void completeRuns_data();
    void completeRuns();
    void startPositionSkipsEarlierPages();
    void nothingFound();
    void challengePage();
    void onlyWhatReadingNeeds();
    void waitsAsTheDirectoryAsks();
};

void TestRunResultsEndToEnd::completeRuns_data()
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

void TestRunResultsEndToEnd::completeRuns()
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

void TestRunResultsEndToEnd::startPositionSkipsEarlierPages()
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

void TestRunResultsEndToEnd::nothingFound()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {2}, 0, {"北海道"}); // Okinawa special members only live in Okinawa
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QVERIFY(run.writtenRows().isEmpty());
    QCOMPARE(run.dialogs.shown.last().text, "該当する弁護士情報は見つかりませんでした。" + saved(run));
    QCOMPARE(run.dialogs.shown.last().caption, "検索終了");
}

void TestRunResultsEndToEnd::challengePage()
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
                 + "\n右クリックメニュー（またはメニューキー）の「アクセス制限確認(D)」で確認を済ませてから、"
                   "同じ条件のまま「取得」を押すと、続きから取得できます。\nアクセス制限確認を今すぐ開きますか？");
    QVERIFY(!run.dialogs.shown.last().defaultNo);
    QVERIFY(run.writtenRows().isEmpty());
    QVERIFY(run.ui->btnAction->isEnabled());
}

// Pages that bring stylesheets, fonts, images, an icon and a prefetch, all
// uncacheable: none of these is asked for, only the pages and their scripts.
// A detail page that fetches and reloads a frame again and again is held to
// the bound of its own requests; read before it overran, or not read and
// named, never read twice.
void TestRunResultsEndToEnd::onlyWhatReadingNeeds()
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
void TestRunResultsEndToEnd::waitsAsTheDirectoryAsks()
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

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRunResultsEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_runresults_e2e.moc"
