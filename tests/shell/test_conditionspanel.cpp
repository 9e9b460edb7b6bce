// The conditions as the main window shows them: the lists and their "all"
// boxes, クリア, and the conditions kept across starts in the user's file.
#include "windowfixture.h"

#include "filesizelimit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

// Each test runs in a fresh folder made by init and removed by cleanup; the window, its ui and the
// scripted dialogs are WindowFixture members that the tests use after makeWindow.
class TestConditionsPanel : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init() { makeFolder(); }
    void cleanup() { removeAll(); }

    void itemsAndAllBoxFollowEachOther();
    void categoryRefillsOnlyWhenChanged();
    void areaScopeReloadsFromDatabase();
    void clearAnsweredNoChangesNothing();
    void clearAnsweredYesResets();
    void closingSavesTheConditions();
    void conditionsRoundTrip();
    void handWrittenFileWithCrLfAndMissingKeys();
    void valuesBeyondTheListsAreIgnored();
    void refusedSaveIsReportedAndCloses();
    void failedSaveKeepsTheOldFile();
    void sharedConditionsUnderTheUsers();
    void fileTypeChosenLastIsOfferedFirst();
};

// The category list starts with three unchecked rows, and flags() gives one character per row, '1'
// for checked, so "111" means every row is checked.
void TestConditionsPanel::itemsAndAllBoxFollowEachOther()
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
    // Here "101" shows that rows 0 and 2 keep their checks when chkCtgr is cleared.
    QVERIFY(!ui->chkCtgr->isChecked());
    QCOMPARE(list->flags(), "101");

    // The box checks every item.
    ui->chkArea->click();
    // QString(47, u'1') is one '1' for each row of the area list at its starting scope.
    QCOMPARE(ui->clstArea->flags(), QString(47, u'1'));
    ui->chkArea->click();
    QCOMPARE(ui->clstArea->flags(), QString(47, u'0'));
}

// Choosing the index already shown keeps the list and its checks; choosing another index refills
// the list, with every row unchecked.
void TestConditionsPanel::categoryRefillsOnlyWhenChanged()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    QCOMPARE(ui->clstCtgr->count(), 3);
    // After index 1 the list holds three other items, all unchecked, and the first row is current.
    QCOMPARE(ui->clstCtgr->item(0)->text(), "弁護士法人");
    QCOMPARE(ui->clstCtgr->item(2)->text(), "弁護士共同法人");
    QCOMPARE(ui->clstCtgr->flags(), "000");
    QCOMPARE(ui->clstCtgr->currentRow(), 0);

    // Row 1 is checked and then index 1 is chosen again; "010" shows that the list was not
    // refilled.
    userToggles(ui->clstCtgr, 1);
    userChooses(ui->cmbCtgr, 1);
    QCOMPARE(ui->clstCtgr->flags(), "010");

    // With the box checked, moving back to index 0 refills the list unchecked and clears chkCtgr
    // with it.
    ui->chkCtgr->click();
    userChooses(ui->cmbCtgr, 0);
    QCOMPARE(ui->clstCtgr->item(0)->text(), "弁護士");
    QCOMPARE(ui->clstCtgr->flags(), "000");
    QVERIFY(!ui->chkCtgr->isChecked());
}

void TestConditionsPanel::areaScopeReloadsFromDatabase()
{
    makeWindow();
    // Index 13 loads a 62-row list from the database, and its first row is current.
    userChooses(ui->cmbArea, 13);
    QCOMPARE(ui->clstArea->count(), 62);
    QCOMPARE(ui->clstArea->item(0)->text(), "千代田区");
    QCOMPARE(ui->clstArea->currentRow(), 0);

    // Unlike the category list, choosing the same area index again reloads the list, so the check
    // on row 3 is gone.
    userToggles(ui->clstArea, 3);
    userChooses(ui->cmbArea, 13);
    QCOMPARE(ui->clstArea->flags(), QString(62, u'0'));

    // The checked box does not carry over when the scope goes back to index 0 and its 47 rows.
    ui->chkArea->click();
    userChooses(ui->cmbArea, 0);
    QCOMPARE(ui->clstArea->count(), 47);
    QVERIFY(!ui->chkArea->isChecked());
    QCOMPARE(ui->clstArea->flags(), QString(47, u'0'));
}

void TestConditionsPanel::clearAnsweredNoChangesNothing()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    ui->chkCtgr->click();
    ui->rdSort[3]->setChecked(true);
    // The scripted dialog answers the confirmation with false, so every condition set above must
    // stay as it was.
    dialogs->answers.enqueue(false);
    ui->btnClear->click();
    QCOMPARE(dialogs->lastText(), "設定した条件を初期化します。\nよろしいですか？");
    QCOMPARE(dialogs->shown.last().caption, "変更確認");
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1);
    QCOMPARE(ui->clstCtgr->flags(), "111");
    QVERIFY(ui->rdSort[3]->isChecked());
}

void TestConditionsPanel::clearAnsweredYesResets()
{
    makeWindow();
    userChooses(ui->cmbCtgr, 1);
    userChooses(ui->cmbArea, 27);
    userToggles(ui->clstArea, 2);
    ui->chkCtgr->click();
    ui->rdSort[5]->setChecked(true);
    ui->chkCount->setChecked(true);
    ui->edtCount->setText("120");

    // A yes answer resets every condition: both combos go back to index 0, Sort goes back to 0,
    // and chkCount is cleared with edtCount emptied and disabled.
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

void TestConditionsPanel::closingSavesTheConditions()
{
    makeWindow();
    QVERIFY(window->close());
    QVERIFY(dialogs->shown.isEmpty());
    // A fresh window saves the starting conditions with CRLF line ends, in this key order, with
    // cp932 as the file type.
    QCOMPARE(readIni(), "[Config]\r\nCtgrSel=0\r\nAreaSel=0\r\nChkCount=0\r\nCount=\r\nSort=0\r\nCategory=000\r\nArea="
                            + QByteArray(47, '0') + "\r\nEncoding=cp932\r\n");
    // The user's own: nobody else reads the conditions or lists the folder.
    QCOMPARE(QFile::permissions(userIni()) & 0x0777, QFile::ReadUser | QFile::WriteUser);
    // The folder also has ExeUser, so the user can still enter it and reach the file.
    QCOMPARE(QFile::permissions(QFileInfo(userIni()).path()) & 0x0777,
             QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void TestConditionsPanel::conditionsRoundTrip()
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
    // Checking rows 0 and 5 of the 62-row list gives "100001" followed by 56 zeros.
    QCOMPARE(ui->clstArea->flags(), "100001" + QString(56, u'0'));
    // The current row after loading is the first checked row, here 0; for Area=0011 it is 2.
    QCOMPARE(ui->clstArea->currentRow(), 0);
    QVERIFY(!ui->chkArea->isChecked());
    QVERIFY(ui->rdSort[4]->isChecked());
    QVERIFY(ui->chkCount->isChecked());
    QCOMPARE(ui->edtCount->text(), "41");
    QVERIFY(ui->edtCount->isEnabled());
}

void TestConditionsPanel::handWrittenFileWithCrLfAndMissingKeys()
{
    // The section and key names are matched without regard to case, spaces around '=' are ignored,
    // and CtgrSel=abc is not a number, so index 0 is used; keys that are absent, such as ChkCount,
    // keep their starting values.
    writeIni("; written by hand\r\n[Other]\r\nX=1\r\n\r\n[config]\r\nsort = 2\r\nArea=0011\r\nCategory=111\r\nCtgrSel=abc\r\n");
    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 0);
    QVERIFY(ui->rdSort[2]->isChecked());
    // Area=0011 gives only 4 of the 47 rows, and the rows after it stay unchecked.
    QCOMPARE(ui->clstArea->flags(), "0011" + QString(43, u'0'));
    QCOMPARE(ui->clstArea->currentRow(), 2);
    QVERIFY(ui->chkCtgr->isChecked());
    QVERIFY(!ui->chkCount->isChecked());

    QVERIFY(window->close());
    const QByteArray saved = readIni();
    // The save keeps the comment and the [Other] section ahead of its own keys, writes the key as
    // Sort, and replaces the unreadable CtgrSel with 0.
    QVERIFY(saved.startsWith("; written by hand\r\n[Other]\r\nX=1\r\n"));
    QVERIFY(saved.contains("Sort=2\r\n"));
    QVERIFY(saved.contains("CtgrSel=0\r\n"));
}

void TestConditionsPanel::valuesBeyondTheListsAreIgnored()
{
    // Lines ending in a bare LF are read too; 7, 48 and 9 lie beyond the combos and the radio
    // buttons, so each falls back to 0.
    writeIni("[Config]\nCtgrSel=7\nAreaSel=48\nSort=9\n");
    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 0);
    QCOMPARE(ui->cmbArea->currentIndex(), 0);
    QCOMPARE(ui->clstArea->count(), 47);
    QVERIFY(ui->rdSort[0]->isChecked());
}

void TestConditionsPanel::refusedSaveIsReportedAndCloses()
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
void TestConditionsPanel::failedSaveKeepsTheOldFile()
{
    const QByteArray old = "[Config]\r\nCtgrSel=1\r\nCategory=010\r\n[Site]\r\nOrigin=http://127.0.0.1:9/\r\n";
    writeIni(old);
    makeWindow();
    userToggles(ui->clstArea, 3);
    {
        // The FileSizeLimit lives only for the close, so the reads after this block run without
        // it.
        const FileSizeLimit limit(16);
        QVERIFY(window->close());
    }
    QVERIFY2(dialogs->lastText().startsWith("検索条件を保存できませんでした。\n" + userIni() + ": "), qPrintable(dialogs->lastText()));
    // The old bytes, including the [Site] section, are left exactly as they were.
    QCOMPARE(readIni(), old);
    // The listing includes hidden files and shows only bnx.ini, so the failed save leaves no other
    // file in the folder.
    QCOMPARE(QDir(QFileInfo(userIni()).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bnx.ini"});
}

// db/bnx.ini beside the program gives every user the starting conditions and
// is never written; the user's own file wins key by key and takes the saves.
void TestConditionsPanel::sharedConditionsUnderTheUsers()
{
    const QByteArray shared = "[Config]\r\nCtgrSel=1\r\nSort=3\r\nCategory=011\r\n[Site]\r\nOrigin=http://127.0.0.1:9/\r\n";
    QFile file(folder->filePath("db/bnx.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(shared);
    file.close();
    // db is made read-and-enter only for its owner, so no write into it can succeed; write access
    // is given back before the shared file is read again.
    QVERIFY(QFile::setPermissions(folder->filePath("db"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    makeWindow();
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1);
    QVERIFY(ui->rdSort[3]->isChecked());
    QCOMPARE(ui->clstCtgr->flags(), "011");
    QVERIFY(window->close());
    QVERIFY(dialogs->shown.isEmpty()); // no refused save, though db/ cannot be written
    // conditionsFiles().user is where saves go: the user's own file, not db/bnx.ini.
    QCOMPARE(window->conditionsFiles().user, userIni());

    // The user's file holds only Sort, so that key wins while every other key still comes from the
    // shared file.
    writeIni("[Config]\r\nSort=5\r\n");
    makeWindow();
    QVERIFY(ui->rdSort[5]->isChecked());      // the user's key
    QCOMPARE(ui->cmbCtgr->currentIndex(), 1); // the shared one
    // Toggling row 0 turns the shared "011" into "111", which goes to the user's file while the
    // shared bytes stay unchanged.
    userToggles(ui->clstCtgr, 0);
    QVERIFY(window->close());
    QVERIFY(QFile::setPermissions(folder->filePath("db"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), shared);
    QVERIFY(readIni().contains("Sort=5\r\n"));
    QVERIFY(readIni().contains("Category=111\r\n"));
}

// The save dialog offers the file type chosen last, across starts through the
// conditions file; the file is written in the type chosen.
void TestConditionsPanel::fileTypeChosenLastIsOfferedFirst()
{
    // fileStart returns the first three bytes of out.csv, or an empty array if the file cannot be
    // opened.
    const auto fileStart = [this] {
        QFile file(folder->filePath("out.csv"));
        return file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray();
    };
    {
        FakeBrowser list, detail;
        QList<QWidget *> hosts;
        makeWindowWithBrowsers(list, detail, hosts);
        // fileType is the answer the scripted save dialog gives, and offeredFileType is what the
        // window offered it: cp932 on a first start.
        dialogs->fileType = CsvEncoding::Utf8;
        startRun();
        QCOMPARE(dialogs->offeredFileType, CsvEncoding::CodePage932);
        // These three bytes are the UTF-8 byte order mark, so the file was written in the type
        // chosen, not the one offered.
        QCOMPARE(fileStart(), QByteArray("\xEF\xBB\xBF"));
        window->closeConfirmed();
        QVERIFY2(readIni().contains("\r\nEncoding=utf-8\r\n"), readIni().constData());
        ui.reset();
        window.reset();
    }
    // The second window gets new browsers, because the first ones ended with the block.
    FakeBrowser list, detail;
    QList<QWidget *> hosts;
    makeWindowWithBrowsers(list, detail, hosts);
    // Once fileType is reset, the dialog keeps the type it is offered, so a UTF-8 file here proves
    // that utf-8 was read back from the conditions file.
    dialogs->fileType.reset(); // the type offered is kept
    startRun();
    QCOMPARE(dialogs->offeredFileType, CsvEncoding::Utf8);
    QCOMPARE(fileStart(), QByteArray("\xEF\xBB\xBF"));
    window->closeConfirmed();
}

int main(int argc, char **argv)
{
    // QApplication is needed because the tests build widgets.
    QApplication app(argc, argv);
    TestConditionsPanel test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_conditionspanel.moc"
