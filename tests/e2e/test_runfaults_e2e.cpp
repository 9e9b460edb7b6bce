// Runs of the real window against an imitation directory that misbehaves: a
// detail page that cannot be read, result lists that lead astray or fail, a
// search whose results never come.
#include "runchecks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QtTest>

namespace {

// The end message of a run that had no response: its last page, and how it failed.
bool SaysNoResponse(const QString &text, const QString &how, const QString &tail)
{
    return text.startsWith("サイトから応答がないため処理を中断しました。\n最後に読めなかったページ: http://127.0.0.1:")
           && text.contains("（" + how + "）\n取得済みの情報はファイルに保存されています。") && text.endsWith(tail);
}

} // namespace

class TestRunFaultsEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void unreadableDetailPage_data();
    void unreadableDetailPage();
    void resultListThatLeadsAstray_data();
    void resultListThatLeadsAstray();
    void resultPageWithServerError_data();
    void resultPageWithServerError();
    void searchWhoseResultsNeverCome_data();
    void searchWhoseResultsNeverCome();
};

// Page 2's 次へ leads to another host or back to page 1: the area ends there, no
// result page is read twice, the other host hears nothing, and the run does not
// end as a normal completion.
void TestRunFaultsEndToEnd::resultListThatLeadsAstray_data()
{
    QTest::addColumn<QString>("astray");
    QTest::newRow("another host") << "other host";
    QTest::newRow("back to page 1") << "back";
    QTest::newRow("page 2 again, its query changed") << "again";
}

void TestRunFaultsEndToEnd::resultListThatLeadsAstray()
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
void TestRunFaultsEndToEnd::unreadableDetailPage_data()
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

void TestRunFaultsEndToEnd::unreadableDetailPage()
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

// A following result page that answers HTTP 500 is loaded again after the pause:
// once recovers the whole list, for good ends the run with the no-response message.
void TestRunFaultsEndToEnd::resultPageWithServerError_data()
{
    QTest::addColumn<int>("failures");
    QTest::newRow("once") << 1;
    QTest::newRow("for good") << -1;
}

void TestRunFaultsEndToEnd::resultPageWithServerError()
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
void TestRunFaultsEndToEnd::searchWhoseResultsNeverCome_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("requestsEach"); // what one attempt asks of the result page
    QTest::newRow("HTTP 500") << "error" << 1;
    QTest::newRow("redirect loop") << "loop" << 6; // the request and five hops
    QTest::newRow("never finishes") << "hang" << 1;
}

void TestRunFaultsEndToEnd::searchWhoseResultsNeverCome()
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

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRunFaultsEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_runfaults_e2e.moc"
