// The access-check window opened from the real main window: its visible
// browser on the imitation site, sharing the profile of the hidden browsers.
#include "accesscheckdriver.h"
#include "runfixture.h"
#include "runoutcomeprinting.h"

#include "run/acquisitionrun.h"
#include "shell/accesscheckwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {

const QString toCorporationForm = "document.querySelector('a[href=\"/general_search/corporate_top\"]').click()";
const QString toTopPage = "document.querySelector('p.siteName a').click()";

const QString failed = "ページの読み込みに失敗しました。";

// An address on 127.0.0.1 where nobody listens, so loading it fails.
QString unreachableAddress()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QString("http://127.0.0.1:%1/").arg(port);
}

bool carriesPassedCookie(const QByteArray &cookie)
{
    for (const QByteArray &pair : cookie.split(';'))
        if (pair.trimmed() == "passed=1")
            return true;
    return false;
}

int countRequests(const DirectorySite &site, const QString &path)
{
    int n = 0;
    for (const auto &request : site.requests())
        n += request.path == path ? 1 : 0;
    return n;
}

} // namespace

class TestAccessCheck : public QObject
{
    Q_OBJECT
private slots:
    void refusedDuringRun();
    void windowGeometry_data();
    void windowGeometry();
    void pageGrowsWithTheWindow();
    void sizeBeyondTheScreenIsCut();
    void escapeCloses();
    void navigationsDecideTheEnd_data();
    void navigationsDecideTheEnd();
    void secondOpeningStartsAfresh();
    void passedCheckLetsTheRunIn();
    void terminationWhileOpenEndsTheProgram();
};

void TestAccessCheck::refusedDuringRun()
{
    SiteOptions options = SmallSite(11);
    options.delayMs = 400; // the run is still at its first page
    RunFixture run(options);
    run.choose(0, {0}, 0, {"宮城県"});
    run.start();
    QVERIFY(run.ui->btnCancel->isEnabled());

    // A window opened by the command would be modal: this records and closes it.
    QPointer<QWidget> opened;
    QTimer::singleShot(0, run.window.get(), [&] {
        opened = QApplication::activeModalWidget();
        if (opened)
            opened->close();
    });
    run.window->openAccessCheck();
    QCoreApplication::processEvents();
    QVERIFY2(!opened, opened ? opened->metaObject()->className() : "");
    const AccessCheckWindow *checkWindow = run.window->findChild<AccessCheckWindow *>();
    QVERIFY(!checkWindow || !checkWindow->isVisible());
    QCOMPARE(run.dialogs.shown.size(), 1);
    QCOMPARE(run.dialogs.shown[0].kind, "tell");
    QCOMPARE(run.dialogs.shown[0].text, "データ取得中はアクセス制限の確認はできません。");
    QCOMPARE(run.dialogs.shown[0].caption, "しばらくお待ちください。");

    // The run is untouched and can be cancelled as usual.
    QVERIFY(run.ui->btnCancel->isEnabled());
    run.dialogs.answers.enqueue(true);
    run.ui->btnCancel->click();
    QCOMPARE(run.waitForEnd(), RunOutcome::Cancelled);
}

void TestAccessCheck::windowGeometry_data()
{
    QTest::addColumn<QPoint>("mainPosition");
    QTest::newRow("main window left") << QPoint(40, 70);
    QTest::newRow("main window right") << QPoint(360, 110);
}

void TestAccessCheck::windowGeometry()
{
    QFETCH(QPoint, mainPosition);
    RunFixture run(SmallSite(11));
    run.window->move(mainPosition);
    const Opening seen = openAccessCheck(*run.window, {}, 1);
    AccessCheckWindow *checkWindow = run.window->accessCheckWindow();
    QVERIFY(seen.closedByUser);
    QCOMPARE(seen.modalWidget, checkWindow);
    QVERIFY(checkWindow->isModal());
    // Its first size, which the user may change, up to the whole screen.
    QCOMPARE(seen.clientSize, QSize(344, 510));
    QCOMPARE(checkWindow->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(seen.flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(seen.flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(seen.flags & Qt::WindowCloseButtonHint);
    // One line of what to do above the page, which takes the rest within a margin of 8.
    const auto *guide = FindControl<QLabel>(checkWindow, "lblGuide");
    QCOMPARE(guide->text(), "確認が終わったらこのウィンドウを閉じてください。");
    QCOMPARE(guide->height(), guide->fontMetrics().height());
    QVERIFY(guide->geometry().bottom() < seen.browser.top());
    QCOMPARE(seen.browser.left(), 8);
    QCOMPARE(seen.clientSize.width() - seen.browser.right() - 1, 8);
    QCOMPARE(seen.clientSize.height() - seen.browser.bottom() - 1, 8);
    QCOMPARE(seen.caption, "アクセス認証の設定");
    const QPoint offset = seen.frame.center() - run.window->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("offset %1,%2").arg(offset.x()).arg(offset.y())));
    QVERIFY(!checkWindow->isVisible());
    QVERIFY(run.dialogs.shown.isEmpty());
}

// The user makes the window larger: the page takes all of it.
void TestAccessCheck::pageGrowsWithTheWindow()
{
    RunFixture run(SmallSite(11));
    AccessCheckWindow *checkWindow = run.window->accessCheckWindow();
    auto *view = FindControl<QWebEngineView>(checkWindow, "webBrowser");
    QSize grown;
    QObject::connect(checkWindow, &AccessCheckWindow::navigationCompleted, checkWindow, [&] {
        const QSize before = view->size();
        checkWindow->resize(checkWindow->size() + QSize(256, 50));
        grown = view->size() - before;
    });
    openAccessCheck(*run.window, {}, 1);
    QCOMPARE(grown, QSize(256, 50));
}

// A size the screen cannot hold, left by the user or by a large scale, is cut to what it can.
void TestAccessCheck::sizeBeyondTheScreenIsCut()
{
    RunFixture run(SmallSite(11));
    const QSize room = run.window->screen()->availableGeometry().size();
    run.window->accessCheckWindow()->resize(room + QSize(200, 300));
    const Opening seen = openAccessCheck(*run.window, {}, 1);
    QVERIFY(seen.closedByUser);
    // A pixel is kept for rounding at fractional scales.
    QCOMPARE(seen.clientSize, room - (run.window->frameGeometry().size() - run.window->size()) - QSize(1, 1));
    QVERIFY2(run.window->screen()->availableGeometry().contains(seen.frame),
             qPrintable(QString("%1,%2 %3x%4").arg(seen.frame.x()).arg(seen.frame.y()).arg(seen.frame.width()).arg(seen.frame.height())));
}

// Escape closes the window even while the page has the keyboard.
void TestAccessCheck::escapeCloses()
{
    RunFixture run(SmallSite(11));
    AccessCheckWindow *checkWindow = run.window->accessCheckWindow();
    auto *view = FindControl<QWebEngineView>(checkWindow, "webBrowser");
    QWidget *keyboardAt = nullptr;
    QObject::connect(checkWindow, &AccessCheckWindow::navigationCompleted, checkWindow, [&] {
        QTimer::singleShot(0, checkWindow, [&] {
            view->setFocus();
            keyboardAt = view->focusProxy() ? view->focusProxy() : view;
            QTest::keyClick(keyboardAt, Qt::Key_Escape);
        });
    });
    const Opening seen = openAccessCheck(*run.window, {}, 0, 20000);
    QVERIFY(keyboardAt);
    QVERIFY(!seen.timedOut);
    QVERIFY(!checkWindow->isVisible());
    QCOMPARE(checkWindow->checkResult, AccessCheckResult::ClosedByUser);
    QVERIFY(run.dialogs.shown.isEmpty());
}

void TestAccessCheck::navigationsDecideTheEnd_data()
{
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<int>("closeAt");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<bool>("closesItself");
    // The line that says why, "ORIGIN" standing for the site's address; empty when it stays open.
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed after the search page") << QStringList{} << 1 << QList<int>{1} << false << QString();
    QTest::newRow("closed after one link") << QStringList{toCorporationForm} << 2 << QList<int>{1, 2} << false
                                           << QString();
    QTest::newRow("a jump within the page does not count")
        << QStringList{"location.hash = 'searchForm'; setTimeout(() => " + toCorporationForm + ", 300)"} << 2
        << QList<int>{1, 2} << false << QString();
    QTest::newRow("third page closes the window")
        << QStringList{toCorporationForm, toTopPage} << 0 << QList<int>{1, 2, 3} << true
        << "3回目のページ移動のため閉じました（ORIGIN/ を表示しました）。";
    const QString unreachable = unreachableAddress();
    QTest::newRow("a failed load counts too")
        << QStringList{toCorporationForm, QString("location.href = '%1'").arg(unreachable)} << 0
        << QList<int>{1, 2, 3} << true
        << "3回目のページ移動のため閉じました（" + unreachable + " は読み込めませんでした: 接続を拒否されました）。";
    QTest::newRow("an error page counts too")
        << QStringList{toCorporationForm, "location.href = '/nowhere'"} << 0 << QList<int>{1, 2, 3} << true
        << "3回目のページ移動のため閉じました（ORIGIN/nowhere は読み込めませんでした: HTTP 404）。";
}

void TestAccessCheck::navigationsDecideTheEnd()
{
    QFETCH(QStringList, scripts);
    QFETCH(int, closeAt);
    QFETCH(QList<int>, counts);
    QFETCH(bool, closesItself);
    QFETCH(QString, reason);
    RunFixture run(SmallSite(11));
    const Opening seen = openAccessCheck(*run.window, scripts, closeAt);
    QVERIFY(!seen.timedOut);
    QCOMPARE(seen.counts, counts);
    QCOMPARE(seen.paths.first(), "/general_search");
    if (counts.size() > 1)
        QCOMPARE(seen.paths[1], "/general_search/corporate_top");
    QCOMPARE(seen.closedByUser, !closesItself);
    QVERIFY(!run.window->accessCheckWindow()->isVisible());
    QCOMPARE(run.window->accessCheckWindow()->checkResult,
             closesItself ? AccessCheckResult::ClosedAfterThirdPage : AccessCheckResult::ClosedByUser);
    if (closesItself) {
        // The same message whatever happened, with a line that says what did.
        QCOMPARE(run.dialogs.shown.size(), 1);
        QCOMPARE(run.dialogs.shown[0].kind, "tell");
        QCOMPARE(run.dialogs.shown[0].text, failed + "\n" + reason.replace("ORIGIN", run.site.origin().toString()));
        QCOMPARE(run.dialogs.shown[0].caption, "ページ確認エラー");
    } else {
        QVERIFY(run.dialogs.shown.isEmpty());
    }
    // The command leaves the main window as it was.
    QVERIFY(run.ui->btnAction->isEnabled());
    QVERIFY(!run.ui->btnCancel->isEnabled());
}

void TestAccessCheck::secondOpeningStartsAfresh()
{
    RunFixture run(SmallSite(11));
    const Opening first = openAccessCheck(*run.window, {toCorporationForm, toTopPage}, 0);
    QCOMPARE(first.counts, (QList<int>{1, 2, 3}));
    QCOMPARE(run.window->accessCheckWindow()->checkResult, AccessCheckResult::ClosedAfterThirdPage);
    QCOMPARE(run.dialogs.shown.size(), 1);

    // The window shows the top page now; opening it again loads the search page and counts from 0.
    const Opening second = openAccessCheck(*run.window, {toCorporationForm}, 2);
    QCOMPARE(second.counts, (QList<int>{1, 2}));
    QCOMPARE(second.paths.first(), "/general_search");
    QVERIFY(second.closedByUser);
    QCOMPARE(run.window->accessCheckWindow()->checkResult, AccessCheckResult::ClosedByUser);
    QCOMPARE(run.dialogs.shown.size(), 1);
    QCOMPARE(countRequests(run.site, "/general_search"), 2);
}

void TestAccessCheck::passedCheckLetsTheRunIn()
{
    SiteOptions options = SmallSite(11);
    options.challengeUntilCookie = true;
    RunFixture run(options);
    run.choose(0, {0}, 0, {"宮城県"});
    const QList<QStringList> expected = run.expectedRows(0, {0}, {"宮城県"});
    QVERIFY(expected.size() > 5);

    // Without the check passed the run meets the challenge page; the message's
    // はい opens the access-check window at once.
    std::optional<RunOutcome> stopped;
    const Opening seen = openAccessCheck(*run.window, {passChallengeScript}, 2, 60000, [&] {
        run.dialogs.answers.enqueue(true);
        run.start();
        stopped = run.waitForEnd();
    });
    QCOMPARE(stopped, RunOutcome::Challenge);
    QVERIFY(run.writtenRows().isEmpty());
    QCOMPARE(run.dialogs.shown.size(), 1);
    QVERIFY(run.dialogs.shown[0].text.endsWith("アクセス制限確認を今すぐ開きますか？"));

    // In the window: the challenge page, its button, then the search form.
    QCOMPARE(seen.counts, (QList<int>{1, 2}));
    QVERIFY2(seen.titles[0].startsWith("アクセスの確認"), qPrintable(seen.titles[0]));
    QVERIFY2(seen.titles[1].startsWith("弁護士を探す"), qPrintable(seen.titles[1]));
    QVERIFY(!run.window->accessCheckWindow()->isVisible());

    // The hidden browsers now carry the cookie the window's page received.
    const qsizetype before = run.site.requests().size();
    run.dialogs.answers.enqueue(false); // not the interrupted run: a new one
    run.dialogs.answers.enqueue(false); // do not open the file
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(run.writtenRows(), expected);
    const auto requests = run.site.requests().mid(before);
    QVERIFY(requests.size() > expected.size());
    for (const auto &request : requests)
        QVERIFY2(carriesPassedCookie(request.cookie), qPrintable(request.path + " cookie: " + request.cookie));
}

void TestAccessCheck::terminationWhileOpenEndsTheProgram()
{
    RunFixture run(SmallSite(11));
    // SIGTERM reaches the main window as a confirmed close while the access check is open.
    QObject::connect(run.window->accessCheckWindow(), &AccessCheckWindow::navigationCompleted, run.window.get(),
                     [&] { QTimer::singleShot(0, run.window.get(), &MainWindow::closeConfirmed); });
    Opening seen;
    QTimer::singleShot(0, run.window.get(), [&] { seen = openAccessCheck(*run.window, {}, 0); });
    QTimer stuck;
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(90000);
    // The program's own event loop, which the last window's close ends.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!seen.timedOut);
    QCOMPARE(seen.counts, QList<int>{1});
    QVERIFY(!run.window->isVisible());
    QVERIFY(run.dialogs.shown.isEmpty());
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("[Config]")); // the conditions were saved on the way out
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestAccessCheck test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_accesscheck.moc"
