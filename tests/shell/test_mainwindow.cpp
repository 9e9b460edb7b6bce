// The main window: its start on the area database and the directory's address,
// its layout at every size, its place, the keyboard, and closing during a run.
#include "windowfixture.h"

#include "run/acquisitionrun.h"
#include "shell/accesscheckwindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

class TestMainWindow : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init() { makeFolder(); }
    void cleanup() { removeAll(); }

    void missingDatabaseEndsWithoutSaving_data();
    void missingDatabaseEndsWithoutSaving();
    void browsersWaitForTheChecks();
    void unusableOriginStopsRunsAndAccessCheck_data();
    void unusableOriginStopsRunsAndAccessCheck();
    void usableOriginIsTheRunsAddress_data();
    void usableOriginIsTheRunsAddress();
    void firstSizeKeepsEveryPlace_data();
    void firstSizeKeepsEveryPlace();
    void listsTakeWhatTheWindowGrowsBy_data();
    void listsTakeWhatTheWindowGrowsBy();
    void conditionsScrollBelowTheLists();
    void sizeAndPlaceAreKept();
    void focusStaysWithTheButtons();
    void closingDuringRunAsksWithNoAsDefault();
};

void TestMainWindow::missingDatabaseEndsWithoutSaving_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("not a database") << QByteArray("not a database ").repeated(100);
}

void TestMainWindow::missingDatabaseEndsWithoutSaving()
{
    QFETCH(QByteArray, content);
    const QString path = folder->filePath("db/bnx_data.db");
    QVERIFY(QFile::remove(path));
    if (!content.isNull()) {
        QFile db(path);
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.write(content);
    }
    window = std::make_unique<MainWindow>(folder->path(), *dialogs, nullptr, BrowserFactory());
    window->show();
    QTRY_COMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->lastText(), "DBファイルの設定が正しくありません。\n管理者に確認してください。");
    QCOMPARE(dialogs->shown.last().caption, "設定エラー");
    window->close();
    QVERIFY(!QFile::exists(userIni()));
}

// The run's browsers come only when a run passes its checks, and live inside the window.
void TestMainWindow::browsersWaitForTheChecks()
{
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);

    ui->btnAction->click();
    QCOMPARE(dialogs->lastText(), "情報取得の弁護士・法人区分は1つ以上を指定してください。");
    ui->clstCtgr->setChecked(0, true);
    ui->btnAction->click();
    QCOMPARE(dialogs->lastText(), "地域は1つ以上を指定してください。");
    ui->clstArea->setChecked(12, true);
    ui->btnAction->click(); // the save dialog is cancelled
    QVERIFY(hosts.isEmpty());

    dialogs->fileNames.enqueue(folder->filePath("out.csv"));
    ui->btnAction->click();
    QCOMPARE(hosts, QList<QWidget *>{window.get()});
    QCOMPARE(list.navigations(), QStringList{"https://www.nichibenren.or.jp/general_search"});
    window->closeConfirmed();
}

void TestMainWindow::unusableOriginStopsRunsAndAccessCheck_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("script address") << "javascript:alert(1)";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("no scheme") << "www.nichibenren.or.jp";
    QTest::newRow("other scheme") << "ftp://www.nichibenren.or.jp";
    QTest::newRow("no host") << "https://";
    QTest::newRow("garbage") << "%%% 弁護士";
}

// The value is said at start and at every start of a run or of the access
// check, and nothing goes to the built-in address instead.
void TestMainWindow::unusableOriginStopsRunsAndAccessCheck()
{
    QFETCH(QString, value);
    writeIni("[Site]\r\nOrigin=" + value.toUtf8() + "\r\n");
    const QString message = "db/bnx.ini の [Site] Origin の値が正しくありません。\n" + value
                            + "\nhttp または https のアドレスを指定してください。";
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);
    QTRY_COMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->lastText(), message);
    QCOMPARE(dialogs->shown.last().caption, "設定エラー");

    startRun();
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->lastText(), message);
    QCOMPARE(dialogs->fileNames.size(), 1); // no save dialog
    QVERIFY(hosts.isEmpty());
    QVERIFY(ui->btnAction->isEnabled());

    window->openAccessCheck();
    QCOMPARE(dialogs->shown.size(), 3);
    QCOMPARE(dialogs->lastText(), message);
    QVERIFY(!window->findChild<AccessCheckWindow *>());

    QVERIFY(window->close());
    QVERIFY(readIni().contains("Origin=" + value.toUtf8() + "\r\n"));
}

void TestMainWindow::usableOriginIsTheRunsAddress_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("searchPage"); // the run's first navigation
    QTest::newRow("no Site section") << QByteArray("[Config]\r\nSort=0\r\n")
                                     << "https://www.nichibenren.or.jp/general_search";
    QTest::newRow("empty value") << QByteArray("[Site]\r\nOrigin=\r\n") << "https://www.nichibenren.or.jp/general_search";
    QTest::newRow("http with port") << QByteArray("[Site]\r\nOrigin=http://127.0.0.1:8080\r\n")
                                    << "http://127.0.0.1:8080/general_search";
    QTest::newRow("path dropped") << QByteArray("[Site]\r\nOrigin=https://example.jp/some/page\r\n")
                                  << "https://example.jp/general_search";
}

void TestMainWindow::usableOriginIsTheRunsAddress()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, searchPage);
    writeIni(ini);
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);
    startRun();
    QVERIFY(dialogs->shown.isEmpty());
    QCOMPARE(list.navigations(), QStringList{searchPage});
    window->closeConfirmed();
}

void TestMainWindow::firstSizeKeepsEveryPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    const QList<std::pair<const char *, QRect>> places = {
        {"chkCtgr", {14, 12, 17, 17}},    {"cmbCtgr", {35, 10, 138, 20}},   {"clstCtgr", {8, 34, 165, 52}},
        {"grp01", {8, 94, 165, 139}},     {"grp02", {8, 240, 165, 47}},     {"btnAction", {8, 295, 82, 31}},
        {"btnClear", {91, 295, 82, 31}},  {"btnCancel", {8, 327, 165, 31}}, {"chkArea", {187, 12, 77, 17}},
        {"cmbArea", {268, 10, 113, 20}},  {"clstArea", {181, 34, 200, 324}}, {"lblStatus", {8, 361, 373, 12}},
        {"prgBar", {0, 375, 388, 16}},    {"rdSort6", {12, 113, 135, 17}},  {"edtCount", {31, 18, 50, 20}},
    };
    for (const auto &[name, place] : places)
        QTest::newRow(name) << QString(name) << place;
}

// The window opens at its first size, where every control sits where it always did.
void TestMainWindow::firstSizeKeepsEveryPlace()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    makeWindow();
    QCOMPARE(window->size(), QSize(388, 391));
    QCOMPARE(FindControl<QWidget>(window.get(), name)->geometry(), place);
}

void TestMainWindow::listsTakeWhatTheWindowGrowsBy_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("growth"); // of the window, beyond its smallest size
    QTest::newRow("wider and taller") << QSize(700, 600) << QSize(312, 209);
    QTest::newRow("taller only") << QSize(388, 800) << QSize(0, 409);
    QTest::newRow("lower: the lists give way") << QSize(388, 371) << QSize(0, -20);
    QTest::newRow("narrower than the first") << QSize(300, 391) << QSize(0, 0);
}

// The area list takes all the window grows by, the class list its height, and
// they give way first when it is lower; the buttons stay below them, the
// status line and the bar at the bottom.
void TestMainWindow::listsTakeWhatTheWindowGrowsBy()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, growth);
    makeWindow();
    window->resize(asked);
    QCOMPARE(window->size(), QSize(388, 391) + growth);
    QCOMPARE(ui->clstArea->geometry(), QRect(181, 34, 200 + growth.width(), 324 + growth.height()));
    QCOMPARE(ui->clstCtgr->geometry(), QRect(8, 34, 165, 52 + growth.height()));
    QCOMPARE(ui->btnCancel->geometry(), QRect(8, 327 + growth.height(), 165, 31));
    QCOMPARE(ui->cmbArea->geometry(), QRect(268, 10, 113 + growth.width(), 20));
    QCOMPARE(ui->lblStatus->geometry(), QRect(8, 361 + growth.height(), 373 + growth.width(), 12));
    QCOMPARE(ui->prgBar->geometry(), QRect(0, 375 + growth.height(), 388 + growth.width(), 16));
}

// Lower than the lists can give way, down to its smallest, the window keeps
// the status line and the bar at its bottom, and the conditions scroll: every
// control can still be reached.
void TestMainWindow::conditionsScrollBelowTheLists()
{
    makeWindow();
    window->resize(100, 100);
    QCOMPARE(window->size(), QSize(388, 150));
    QCOMPARE(ui->lblStatus->geometry(), QRect(8, 120, 373, 12));
    QCOMPARE(ui->prgBar->geometry(), QRect(0, 134, 388, 16));
    auto *conditions = FindControl<QScrollArea>(window.get(), "conditionsArea");
    QScrollBar *scroll = conditions->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());
    const QRect cancel(ui->btnCancel->mapTo(conditions->viewport(), QPoint()), ui->btnCancel->size());
    QVERIFY(conditions->viewport()->rect().contains(cancel));
    QVERIFY(ui->clstCtgr->height() < 52);
}

// The next start opens where and as large as the last one closed.
void TestMainWindow::sizeAndPlaceAreKept()
{
    makeWindow();
    const QRect first = window->geometry();
    window->setGeometry(QRect(first.topLeft() + QPoint(40, 30), QSize(620, 540)));
    const QRect left = window->geometry();
    QVERIFY(left != first);
    QVERIFY(window->close());
    window.reset();
    makeWindow();
    QCOMPARE(window->geometry(), left);
    // Beside the conditions, which keep their own keys.
    QVERIFY(QFile::exists(QFileInfo(userIni()).dir().filePath("window.ini")));
    QVERIFY(!readIni().contains("Geometry"));
}

// The focus is on 取得 from the start, on キャンセル during a run and on 取得
// again after it, never handed on to whatever comes next.
void TestMainWindow::focusStaysWithTheButtons()
{
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);
    QCOMPARE(window->focusWidget(), ui->btnAction);
    startRun();
    QCOMPARE(window->focusWidget(), ui->btnCancel);
    dialogs->answers.enqueue(true);
    dialogs->answers.enqueue(true);
    ui->btnCancel->click();
    ui->btnCancel->click();
    QVERIFY(!window->acquisitionRun().isRunning());
    QVERIFY(ui->btnAction->isEnabled());
    QCOMPARE(window->focusWidget(), ui->btnAction);
}

// One Enter on the question stops nothing.
void TestMainWindow::closingDuringRunAsksWithNoAsDefault()
{
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);
    startRun();
    dialogs->answers.enqueue(false);
    QVERIFY(!window->close());
    QCOMPARE(dialogs->lastText(), "取得処理の実行中ですが終了しますか？");
    QVERIFY(dialogs->shown.last().defaultNo);
    QVERIFY(window->acquisitionRun().isRunning());
    window->closeConfirmed();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow.moc"
