#include "shell/checklistbox.h"
#include "shell/accesscheckwindow.h"
#include "fakebrowser.h"
#include "filesizelimit.h"
#include "mainwindowcontrols.h"
#include "run/acquisitionrun.h"
#include "scripteddialogs.h"
#include "shell/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The main window in a program folder of its own, with the real area database.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemsAndAllBoxFollowEachOther();
    void categoryRefillsOnlyWhenChanged();
    void areaScopeReloadsFromDatabase();
    void clearAnsweredNoChangesNothing();
    void clearAnsweredYesResets();
    void closingSavesTheConditions();
    void conditionsRoundTrip();
    void handWrittenFileWithCrLfAndMissingKeys();
    void valuesBeyondTheListsAreIgnored();
    void missingDatabaseEndsWithoutSaving_data();
    void missingDatabaseEndsWithoutSaving();
    void refusedSaveIsReportedAndCloses();
    void browsersWaitForTheChecks();
    void failedSaveKeepsTheOldFile();
    void sharedConditionsUnderTheUsers();
    void unusableOriginStopsRunsAndAccessCheck_data();
    void unusableOriginStopsRunsAndAccessCheck();
    void usableOriginIsTheRunsAddress_data();
    void usableOriginIsTheRunsAddress();
    void smallestSizeKeepsEveryPlace_data();
    void smallestSizeKeepsEveryPlace();
    void listsTakeWhatTheWindowGrowsBy_data();
    void listsTakeWhatTheWindowGrowsBy();
    void sizeAndPlaceAreKept();
    void focusStaysWithTheButtons();
    void closingDuringRunAsksWithNoAsDefault();
    void fileTypeChosenLastIsOfferedFirst();

private:
    void makeWindow();
    // The window whose runs use list and detail and note the window that hosts them.
    void makeWindowWithBrowsers(FakeBrowser &list, FakeBrowser &detail, QList<QWidget *> &hosts);
    // Ticks a class and an area, answers the save dialog and presses the start button.
    void startRun();
    void writeIni(const QByteArray &content);
    QByteArray readIni() const;
    QString userIni() const;
    static void userToggles(CheckListBox *list, int row);
    static void userChooses(QComboBox *box, int index);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowControls> ui;
};

void TestMainWindow::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(folder->path()).mkdir("db"));
    QVERIFY(QFile::copy(LODORIN_AREA_DB, folder->filePath("db/bnx_data.db")));
    // The user's configuration folder, one of each test's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder->filePath("config")));
    dialogs = std::make_unique<ScriptedDialogs>();
}

void TestMainWindow::cleanup()
{
    ui.reset();
    window.reset();
    dialogs.reset();
    folder.reset();
}

void TestMainWindow::makeWindow()
{
    window = std::make_unique<MainWindow>(folder->path(), *dialogs, nullptr, BrowserFactory());
    ui = std::make_unique<MainWindowControls>(window.get());
    QSignalSpy applied(window.get(), &MainWindow::conditionsApplied);
    window->show();
    QVERIFY(applied.wait(5000));
}

QString TestMainWindow::userIni() const
{
    return folder->filePath("config/lodorin/bnx.ini");
}

// The user's conditions file, as the user or an earlier start left it.
void TestMainWindow::writeIni(const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(userIni()).path()));
    QFile file(userIni());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray TestMainWindow::readIni() const
{
    QFile file(userIni());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestMainWindow::userToggles(CheckListBox *list, int row)
{
    QListWidgetItem *item = list->item(row);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TestMainWindow::userChooses(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void TestMainWindow::itemsAndAllBoxFollowEachOther()
{
    makeWindow();
    auto *list = ui->clstCtgr;
    userToggles(list, 0);
    userToggles(list, 1);
    QVERIFY(!ui->chkCtgr->isChecked());
    userToggles(list, 2);
    QVERIFY(ui->chkCtgr->isChecked());
    QCOMPARE(list->flags(), "111");

    // Unchecking one item unchecks the box and leaves the others.
    userToggles(list, 1);
    QVERIFY(!ui->chkCtgr->isChecked());
    QCOMPARE(list->flags(), "101");

    // The box checks every item.
    ui->chkArea->click();
    QCOMPARE(ui->clstArea->flags(), QString(47, u'1'));
    ui->chkArea->click();
    QCOMPARE(ui->clstArea->flags(), QString(47, u'0'));
}

void TestMainWindow::categoryRefillsOnlyWhenChanged()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    QCOMPARE(ui->clstCtgr->count(), 3);
    QCOMPARE(ui->clstCtgr->item(0)->text(), "弁護士法人");
    QCOMPARE(ui->clstCtgr->item(2)->text(), "弁護士共同法人");
    QCOMPARE(ui->clstCtgr->flags(), "000");
    QCOMPARE(ui->clstCtgr->currentRow(), 0);

    userToggles(ui->clstCtgr, 1);
    userChooses(ui->cmbCtgr, 1);
    QCOMPARE(ui->clstCtgr->flags(), "010");

    ui->chkCtgr->click();
    userChooses(ui->cmbCtgr, 0);
    QCOMPARE(ui->clstCtgr->item(0)->text(), "弁護士");
    QCOMPARE(ui->clstCtgr->flags(), "000");
    QVERIFY(!ui->chkCtgr->isChecked());
}

void TestMainWindow::areaScopeReloadsFromDatabase()
{
    makeWindow();
    userChooses(ui->cmbArea, 13);
    QCOMPARE(ui->clstArea->count(), 62);
    QCOMPARE(ui->clstArea->item(0)->text(), "千代田区");
    QCOMPARE(ui->clstArea->currentRow(), 0);

    userToggles(ui->clstArea, 3);
    userChooses(ui->cmbArea, 13);
    QCOMPARE(ui->clstArea->flags(), QString(62, u'0'));

    ui->chkArea->click();
    userChooses(ui->cmbArea, 0);
    QCOMPARE(ui->clstArea->count(), 47);
    QVERIFY(!ui->chkArea->isChecked());
    QCOMPARE(ui->clstArea->flags(), QString(47, u'0'));
}

void TestMainWindow::clearAnsweredNoChangesNothing()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    ui->chkCtgr->click();
    ui->rdSort[3]->setChecked(true);
    dialogs->answers.enqueue(false);
    ui->btnClear->click();
    QCOMPARE(dialogs->lastText(), "設定した条件を初期化します。\nよろしいですか？");
    QCOMPARE(dialogs->shown.last().caption, "変更確認");
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1);
    QCOMPARE(ui->clstCtgr->flags(), "111");
    QVERIFY(ui->rdSort[3]->isChecked());
}

void TestMainWindow::clearAnsweredYesResets()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    userChooses(ui->cmbArea, 27);
    userToggles(ui->clstArea, 2);
    ui->chkCtgr->click();
    ui->rdSort[5]->setChecked(true);
    ui->chkCount->setChecked(true);
    ui->edtCount->setText("120");

    dialogs->answers.enqueue(true);
    ui->btnClear->click();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 0);
    QCOMPARE(ui->clstCtgr->item(0)->text(), "弁護士");
    QCOMPARE(ui->clstCtgr->flags(), "000");
    QCOMPARE(ui->cmbArea->currentIndex(), 0);
    QCOMPARE(ui->clstArea->count(), 47);
    QCOMPARE(ui->clstArea->flags(), QString(47, u'0'));
    QVERIFY(!ui->chkCtgr->isChecked());
    QVERIFY(ui->rdSort[0]->isChecked());
    QVERIFY(!ui->chkCount->isChecked());
    QVERIFY(ui->edtCount->text().isEmpty());
    QVERIFY(!ui->edtCount->isEnabled());
}

void TestMainWindow::closingSavesTheConditions()
{
    makeWindow();
    QVERIFY(window->close());
    QVERIFY(dialogs->shown.isEmpty());
    QCOMPARE(readIni(), "[Config]\r\nCtgrSel=0\r\nAreaSel=0\r\nChkCount=0\r\nCount=\r\nSort=0\r\nCategory=000\r\nArea="
                            + QByteArray(47, '0') + "\r\nEncoding=cp932\r\n");
    // The user's own: nobody else reads the conditions or lists the folder.
    QCOMPARE(QFile::permissions(userIni()) & 0x0777, QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFile::permissions(QFileInfo(userIni()).path()) & 0x0777,
             QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void TestMainWindow::conditionsRoundTrip()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    userChooses(ui->cmbArea, 13);
    userToggles(ui->clstArea, 0);
    userToggles(ui->clstArea, 5);
    ui->chkCtgr->click();
    ui->rdSort[4]->setChecked(true);
    ui->chkCount->setChecked(true);
    ui->edtCount->setText("41");
    QVERIFY(window->close());
    window.reset();

    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1);
    QCOMPARE(ui->clstCtgr->item(0)->text(), "弁護士法人");
    QCOMPARE(ui->clstCtgr->flags(), "111");
    QVERIFY(ui->chkCtgr->isChecked());
    QCOMPARE(ui->cmbArea->currentIndex(), 13);
    QCOMPARE(ui->clstArea->count(), 62);
    QCOMPARE(ui->clstArea->flags(), "100001" + QString(56, u'0'));
    QCOMPARE(ui->clstArea->currentRow(), 0);
    QVERIFY(!ui->chkArea->isChecked());
    QVERIFY(ui->rdSort[4]->isChecked());
    QVERIFY(ui->chkCount->isChecked());
    QCOMPARE(ui->edtCount->text(), "41");
    QVERIFY(ui->edtCount->isEnabled());
}

void TestMainWindow::handWrittenFileWithCrLfAndMissingKeys()
{
    writeIni("; written by hand\r\n[Other]\r\nX=1\r\n\r\n[config]\r\nsort = 2\r\nArea=0011\r\nCategory=111\r\nCtgrSel=abc\r\n");
    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 0);
    QVERIFY(ui->rdSort[2]->isChecked());
    QCOMPARE(ui->clstArea->flags(), "0011" + QString(43, u'0'));
    QCOMPARE(ui->clstArea->currentRow(), 2);
    QVERIFY(ui->chkCtgr->isChecked());
    QVERIFY(!ui->chkCount->isChecked());

    QVERIFY(window->close());
    const QByteArray saved = readIni();
    QVERIFY(saved.startsWith("; written by hand\r\n[Other]\r\nX=1\r\n"));
    QVERIFY(saved.contains("Sort=2\r\n"));
    QVERIFY(saved.contains("CtgrSel=0\r\n"));
}

void TestMainWindow::valuesBeyondTheListsAreIgnored()
{
    writeIni("[Config]\nCtgrSel=7\nAreaSel=48\nSort=9\n");
    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 0);
    QCOMPARE(ui->cmbArea->currentIndex(), 0);
    QCOMPARE(ui->clstArea->count(), 47);
    QVERIFY(ui->rdSort[0]->isChecked());
}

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

void TestMainWindow::refusedSaveIsReportedAndCloses()
{
    // A folder in place of the file: the system refuses the write even to root.
    QVERIFY(QDir().mkpath(userIni()));
    makeWindow();
    QVERIFY(window->close());
    // The file and why the system refused it.
    QVERIFY2(dialogs->lastText().startsWith("検索条件を保存できませんでした。\n" + userIni() + ": "), qPrintable(dialogs->lastText()));
    QVERIFY(dialogs->lastText().size() > QString("検索条件を保存できませんでした。\n" + userIni() + ": ").size());
    QCOMPARE(dialogs->shown.last().caption, "Error");
}

// A save that fails half-way, as on a full disk, leaves the old file as it was.
void TestMainWindow::failedSaveKeepsTheOldFile()
{
    const QByteArray old = "[Config]\r\nCtgrSel=1\r\nCategory=010\r\n[Site]\r\nOrigin=http://127.0.0.1:9/\r\n";
    writeIni(old);
    makeWindow();
    userToggles(ui->clstArea, 3);
    {
        const FileSizeLimit limit(16);
        QVERIFY(window->close());
    }
    QVERIFY2(dialogs->lastText().startsWith("検索条件を保存できませんでした。\n" + userIni() + ": "), qPrintable(dialogs->lastText()));
    QCOMPARE(readIni(), old);
    QCOMPARE(QDir(QFileInfo(userIni()).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bnx.ini"});
}

void TestMainWindow::makeWindowWithBrowsers(FakeBrowser &list, FakeBrowser &detail, QList<QWidget *> &hosts)
{
    BrowserFactory browsers = [&](QWidget *host, const QUrl &) -> BrowserMaker {
        return [&, host](RequestGate &) {
            hosts << host;
            return std::pair<Browser *, Browser *>{&list, &detail};
        };
    };
    window = std::make_unique<MainWindow>(folder->path(), *dialogs, nullptr, browsers);
    ui = std::make_unique<MainWindowControls>(window.get());
    QSignalSpy applied(window.get(), &MainWindow::conditionsApplied);
    window->show();
    QVERIFY(applied.wait(5000));
}

void TestMainWindow::startRun()
{
    ui->clstCtgr->setChecked(0, true);
    ui->clstArea->setChecked(12, true);
    dialogs->fileNames.enqueue(folder->filePath("out.csv"));
    ui->btnAction->click();
}

// db/bnx.ini beside the program gives every user the starting conditions and
// is never written; the user's own file wins key by key and takes the saves.
void TestMainWindow::sharedConditionsUnderTheUsers()
{
    const QByteArray shared = "[Config]\r\nCtgrSel=1\r\nSort=3\r\nCategory=011\r\n[Site]\r\nOrigin=http://127.0.0.1:9/\r\n";
    QFile file(folder->filePath("db/bnx.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(shared);
    file.close();
    QVERIFY(QFile::setPermissions(folder->filePath("db"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1);
    QVERIFY(ui->rdSort[3]->isChecked());
    QCOMPARE(ui->clstCtgr->flags(), "011");
    QVERIFY(window->close());
    QVERIFY(dialogs->shown.isEmpty()); // no refused save, though db/ cannot be written
    QCOMPARE(window->conditionsFiles().user, userIni());

    writeIni("[Config]\r\nSort=5\r\n");
    makeWindow();
    QVERIFY(ui->rdSort[5]->isChecked());      // the user's key
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1); // the shared one
    userToggles(ui->clstCtgr, 0);
    QVERIFY(window->close());
    QVERIFY(QFile::setPermissions(folder->filePath("db"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), shared);
    QVERIFY(readIni().contains("Sort=5\r\n"));
    QVERIFY(readIni().contains("Category=111\r\n"));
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

void TestMainWindow::smallestSizeKeepsEveryPlace_data()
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

// The window opens at its smallest size, where every control sits where it always did.
void TestMainWindow::smallestSizeKeepsEveryPlace()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    makeWindow();
    QCOMPARE(window->size(), QSize(388, 391));
    QCOMPARE(window->minimumSize(), QSize(388, 391));
    QCOMPARE(FindControl<QWidget>(window.get(), name)->geometry(), place);
}

void TestMainWindow::listsTakeWhatTheWindowGrowsBy_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("growth"); // of the window, beyond its smallest size
    QTest::newRow("wider and taller") << QSize(700, 600) << QSize(312, 209);
    QTest::newRow("taller only") << QSize(388, 800) << QSize(0, 409);
    QTest::newRow("smaller than the smallest") << QSize(200, 150) << QSize(0, 0);
}

// The area list takes all the window grows by, the class list its height;
// the buttons stay below them, the status line and the bar at the bottom.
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

// The save dialog offers the file type chosen last, across starts through the
// conditions file; the file is written in the type chosen.
void TestMainWindow::fileTypeChosenLastIsOfferedFirst()
{
    const auto fileStart = [this] {
        QFile file(folder->filePath("out.csv"));
        return file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray();
    };
    {
        FakeBrowser list, detail;
        QList<QWidget *> hosts;
        makeWindowWithBrowsers(list, detail, hosts);
        dialogs->fileType = CsvEncoding::Utf8;
        startRun();
        QCOMPARE(dialogs->offeredFileType, CsvEncoding::CodePage932);
        QCOMPARE(fileStart(), QByteArray("\xEF\xBB\xBF"));
        window->closeConfirmed();
        QVERIFY2(readIni().contains("\r\nEncoding=utf-8\r\n"), readIni().constData());
        ui.reset();
        window.reset();
    }
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);
    dialogs->fileType.reset(); // the type offered is kept
    startRun();
    QCOMPARE(dialogs->offeredFileType, CsvEncoding::Utf8);
    QCOMPARE(fileStart(), QByteArray("\xEF\xBB\xBF"));
    window->closeConfirmed();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow.moc"
