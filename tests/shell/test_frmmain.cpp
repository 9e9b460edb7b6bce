/*
 * Tests the main window TFrmMain directly. Each test copies the real area database into a fresh
 * temporary program folder, builds the window against scripted dialogs, drives its widgets the way
 * a user would, and checks the lists, the "all" boxes and the conditions file db/bnx.ini.
 * makeWindow waits for conditionsApplied, so widget state is read only after the saved conditions
 * are in place. The helpers read and write bnx.ini as raw bytes, so line ends and key spelling are
 * compared exactly. Besides the panel cases, the tests cover a missing or unreadable database and
 * a refused save.
 */
#include "shell/checklistbox.h"
#include "scripteddialogs.h"
#include "shell/frmmain.h"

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
class TestFrmMain : public QObject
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
    void missingDatabaseEndsWithoutSaving();
    void unreadableDatabaseLeavesAreasEmpty();
    void refusedSaveIsReportedAndCloses();

private:
    void makeWindow();
    void writeIni(const QByteArray &content);
    QByteArray readIni() const;
    static void userToggles(CheckListBox *list, int row);
    static void userChooses(QComboBox *box, int index);

    // The window is given *dialogs and the folder's path, so cleanup resets it first, then the
    // dialogs, then the folder.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TFrmMain> window;
};

void TestFrmMain::init()
{
    // A new temporary folder for each test, so no conditions file carries over from one test to
    // the next.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(folder->path()).mkdir("db"));
    // The copy goes to db/bnx_data.db, where the window looks for its database; the
    // missing-database test removes exactly this file.
    QVERIFY(QFile::copy(LODORIN_AREA_DB, folder->filePath("db/bnx_data.db")));
    dialogs = std::make_unique<ScriptedDialogs>();
}

void TestFrmMain::cleanup()
{
    window.reset();
    dialogs.reset();
    folder.reset();
}

void TestFrmMain::makeWindow()
{
    window = std::make_unique<TFrmMain>(folder->path(), *dialogs, nullptr);
    // The spy is made before show, so a signal sent during show is still caught; a failed wait
    // only returns from makeWindow, while QTest still records the failure.
    QSignalSpy applied(window.get(), &TFrmMain::conditionsApplied);
    window->show();
    QVERIFY(applied.wait(5000));
}

void TestFrmMain::writeIni(const QByteArray &content)
{
    QFile file(folder->filePath("db/bnx.ini"));
    // WriteOnly truncates any old content, and the file is closed when it goes out of scope,
    // before any window reads it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray TestFrmMain::readIni() const
{
    QFile file(folder->filePath("db/bnx.ini"));
    // An empty array stands for a file that was never written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestFrmMain::userToggles(CheckListBox *list, int row)
{
    QListWidgetItem *item = list->item(row);
    // The state is flipped on the item itself, so whatever the list does on an item change runs as
    // it would for a click.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TestFrmMain::userChooses(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not send activated, which only a user's choice sends; emitting it
    // by hand also fires when the index chosen is the one already shown.
    emit box->activated(index);
}

void TestFrmMain::itemsAndAllBoxFollowEachOther()
{
    makeWindow();
    auto *list = window->clstCtgr;
    userToggles(list, 0);
    userToggles(list, 1);
    QVERIFY(!window->chkCtgr->isChecked());
    userToggles(list, 2);
    QVERIFY(window->chkCtgr->isChecked());
    QCOMPARE(list->flags(), "111");

    // Unchecking one item unchecks the box and leaves the others.
    userToggles(list, 1);
    QVERIFY(!window->chkCtgr->isChecked());
    QCOMPARE(list->flags(), "101");

    // The box checks every item.
    window->chkArea->click();
    // One '1' for each of the 47 rows of the area list at its starting scope.
    QCOMPARE(window->clstArea->flags(), QString(47, u'1'));
    window->chkArea->click();
    QCOMPARE(window->clstArea->flags(), QString(47, u'0'));
}

void TestFrmMain::categoryRefillsOnlyWhenChanged()
{
    makeWindow();
    userChooses(window->cmbCtgr, 1);
    QCOMPARE(window->clstCtgr->count(), 3);
    QCOMPARE(window->clstCtgr->item(0)->text(), "弁護士法人");
    QCOMPARE(window->clstCtgr->item(2)->text(), "弁護士共同法人");
    QCOMPARE(window->clstCtgr->flags(), "000");
    QCOMPARE(window->clstCtgr->currentRow(), 0);

    userToggles(window->clstCtgr, 1);
    userChooses(window->cmbCtgr, 1);
    // "010" shows that choosing the same category index again kept the list and its check.
    QCOMPARE(window->clstCtgr->flags(), "010");

    window->chkCtgr->click();
    userChooses(window->cmbCtgr, 0);
    QCOMPARE(window->clstCtgr->item(0)->text(), "弁護士");
    QCOMPARE(window->clstCtgr->flags(), "000");
    QVERIFY(!window->chkCtgr->isChecked());
}

void TestFrmMain::areaScopeReloadsFromDatabase()
{
    makeWindow();
    userChooses(window->cmbArea, 13);
    QCOMPARE(window->clstArea->count(), 62);
    QCOMPARE(window->clstArea->item(0)->text(), "千代田区");
    QCOMPARE(window->clstArea->currentRow(), 0);

    userToggles(window->clstArea, 3);
    userChooses(window->cmbArea, 13);
    // The same area index reloads the list anyway, so the check on row 3 is gone.
    QCOMPARE(window->clstArea->flags(), QString(62, u'0'));

    window->chkArea->click();
    userChooses(window->cmbArea, 0);
    QCOMPARE(window->clstArea->count(), 47);
    QVERIFY(!window->chkArea->isChecked());
    QCOMPARE(window->clstArea->flags(), QString(47, u'0'));
}

void TestFrmMain::clearAnsweredNoChangesNothing()
{
    makeWindow();
    userChooses(window->cmbCtgr, 1);
    window->chkCtgr->click();
    window->rdSort[3]->setChecked(true);
    dialogs->answers.enqueue(false);
    window->btnClear->click();
    // The dialog answered false, so every condition set before the click must survive.
    QCOMPARE(dialogs->lastText(), "設定した条件を初期化します。\nよろしいですか？");
    QCOMPARE(dialogs->shown.last().caption, "変更確認");
    QCOMPARE(window->cmbCtgr->currentIndex(), 1);
    QCOMPARE(window->clstCtgr->flags(), "111");
    QVERIFY(window->rdSort[3]->isChecked());
}

void TestFrmMain::clearAnsweredYesResets()
{
    makeWindow();
    userChooses(window->cmbCtgr, 1);
    userChooses(window->cmbArea, 27);
    userToggles(window->clstArea, 2);
    window->chkCtgr->click();
    window->rdSort[5]->setChecked(true);
    window->chkCount->setChecked(true);
    window->edtCount->setText("120");

    dialogs->answers.enqueue(true);
    window->btnClear->click();
    QCOMPARE(window->cmbCtgr->currentIndex(), 0);
    QCOMPARE(window->clstCtgr->item(0)->text(), "弁護士");
    QCOMPARE(window->clstCtgr->flags(), "000");
    QCOMPARE(window->cmbArea->currentIndex(), 0);
    QCOMPARE(window->clstArea->count(), 47);
    QCOMPARE(window->clstArea->flags(), QString(47, u'0'));
    QVERIFY(!window->chkCtgr->isChecked());
    QVERIFY(window->rdSort[0]->isChecked());
    QVERIFY(!window->chkCount->isChecked());
    QVERIFY(window->edtCount->text().isEmpty());
    // edtCount goes back to disabled along with the cleared chkCount.
    QVERIFY(!window->edtCount->isEnabled());
}

void TestFrmMain::closingSavesTheConditions()
{
    makeWindow();
    QVERIFY(window->close());
    QVERIFY(dialogs->shown.isEmpty());
    // The same starting conditions as the panel test, but with no Encoding line.
    QCOMPARE(readIni(), "[Config]\r\nCtgrSel=0\r\nAreaSel=0\r\nChkCount=0\r\nCount=\r\nSort=0\r\nCategory=000\r\nArea="
                            + QByteArray(47, '0') + "\r\n");
}

void TestFrmMain::conditionsRoundTrip()
{
    makeWindow();
    userChooses(window->cmbCtgr, 1);
    userChooses(window->cmbArea, 13);
    userToggles(window->clstArea, 0);
    userToggles(window->clstArea, 5);
    window->chkCtgr->click();
    window->rdSort[4]->setChecked(true);
    window->chkCount->setChecked(true);
    window->edtCount->setText("41");
    QVERIFY(window->close());
    window.reset();

    makeWindow();
    QCOMPARE(window->cmbCtgr->currentIndex(), 1);
    QCOMPARE(window->clstCtgr->item(0)->text(), "弁護士法人");
    QCOMPARE(window->clstCtgr->flags(), "111");
    QVERIFY(window->chkCtgr->isChecked());
    QCOMPARE(window->cmbArea->currentIndex(), 13);
    QCOMPARE(window->clstArea->count(), 62);
    // Rows 0 and 5 checked: "100001" followed by 56 zeros for the 62-row list.
    QCOMPARE(window->clstArea->flags(), "100001" + QString(56, u'0'));
    QCOMPARE(window->clstArea->currentRow(), 0);
    QVERIFY(!window->chkArea->isChecked());
    QVERIFY(window->rdSort[4]->isChecked());
    QVERIFY(window->chkCount->isChecked());
    QCOMPARE(window->edtCount->text(), "41");
    QVERIFY(window->edtCount->isEnabled());
}

void TestFrmMain::handWrittenFileWithCrLfAndMissingKeys()
{
    writeIni("; written by hand\r\n[Other]\r\nX=1\r\n\r\n[config]\r\nsort = 2\r\nArea=0011\r\nCategory=111\r\nCtgrSel=abc\r\n");
    makeWindow();
    QCOMPARE(window->cmbCtgr->currentIndex(), 0);
    QVERIFY(window->rdSort[2]->isChecked());
    // The four given characters apply to the first rows, and the rest of the 47 stay unchecked;
    // the current row is the first checked one.
    QCOMPARE(window->clstArea->flags(), "0011" + QString(43, u'0'));
    QCOMPARE(window->clstArea->currentRow(), 2);
    QVERIFY(window->chkCtgr->isChecked());
    QVERIFY(!window->chkCount->isChecked());

    QVERIFY(window->close());
    const QByteArray saved = readIni();
    // The text before [config] is kept as written, while the keys of the section are rewritten in
    // the window's spelling.
    QVERIFY(saved.startsWith("; written by hand\r\n[Other]\r\nX=1\r\n"));
    QVERIFY(saved.contains("Sort=2\r\n"));
    QVERIFY(saved.contains("CtgrSel=0\r\n"));
}

void TestFrmMain::valuesBeyondTheListsAreIgnored()
{
    // Values beyond the combos and the radio buttons fall back to index 0 rather than failing.
    writeIni("[Config]\nCtgrSel=7\nAreaSel=48\nSort=9\n");
    makeWindow();
    QCOMPARE(window->cmbCtgr->currentIndex(), 0);
    QCOMPARE(window->cmbArea->currentIndex(), 0);
    QCOMPARE(window->clstArea->count(), 47);
    QVERIFY(window->rdSort[0]->isChecked());
}

void TestFrmMain::missingDatabaseEndsWithoutSaving()
{
    QVERIFY(QFile::remove(folder->filePath("db/bnx_data.db")));
    // The window is built without makeWindow, so nothing waits for conditionsApplied; QTRY_COMPARE
    // waits until exactly one dialog has been shown.
    window = std::make_unique<TFrmMain>(folder->path(), *dialogs, nullptr);
    window->show();
    QTRY_COMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->lastText(), "DBファイルの設定が正しくありません。\n管理者に確認してください。");
    QCOMPARE(dialogs->shown.last().caption, "設定エラー");
    window->close();
    // Closing after the settings error writes no bnx.ini at all.
    QVERIFY(!QFile::exists(folder->filePath("db/bnx.ini")));
}

void TestFrmMain::unreadableDatabaseLeavesAreasEmpty()
{
    QFile db(folder->filePath("db/bnx_data.db"));
    QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file exists but is not a database, so it fails only when it is read.
    db.write(QByteArray("not a database ").repeated(100));
    db.close();
    makeWindow();
    // The 47 rows come from the form, so nothing reads the database until the scope changes.
    QCOMPARE(window->clstArea->count(), 47); // the form's own list until the scope changes
    window->cmbArea->setCurrentIndex(13);
    // activated is emitted inside the macro, so the std::runtime_error is caught and checked
    // there, and the area list is left empty.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, emit window->cmbArea->activated(13));
    QCOMPARE(window->clstArea->count(), 0);
}

void TestFrmMain::refusedSaveIsReportedAndCloses()
{
    // A folder in place of the file: the system refuses the write even to root.
    QVERIFY(QDir(folder->path()).mkdir("db/bnx.ini"));
    makeWindow();
    QVERIFY(window->close());
    // In this window the message is the heading alone, with no path and no reason.
    QCOMPARE(dialogs->lastText(), "検索条件を保存できませんでした。");
    QCOMPARE(dialogs->shown.last().caption, "Error");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestFrmMain test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_frmmain.moc"
