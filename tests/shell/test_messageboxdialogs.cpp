// The real save dialog, driven as a user drives it: a name typed into it,
// Enter pressed, the question before replacing a file answered.
#include "shell/lodorinapplication.h"
#include "shell/messageboxdialogs.h"
#include "dialoguser.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Each test queues the user's steps on a DialogUser before the call that shows the dialogs, then
// checks that every queued step was used, since the call returns only once its dialogs are closed.
class TestMessageBoxDialogs : public QObject
{
    Q_OBJECT
private slots:
    void saveDialogAsksAboutTheFileWritten_data();
    void saveDialogAsksAboutTheFileWritten();
    void saveDialogOffersTwoFileTypes_data();
    void saveDialogOffersTwoFileTypes();
    void saveDialogOpensWhereTheLastFileWent_data();
    void saveDialogOpensWhereTheLastFileWent();
    void folderTypeIsJapanese();
    void questionsHaveTheDefaultAsked_data();
    void questionsHaveTheDefaultAsked();
};

// The program offers 弁護士リスト.csv, and the user types another name; for example, 名簿 typed beside an
// existing 名簿.csv becomes 名簿.csv, and the question names that file because it is what would be
// written over.
void TestMessageBoxDialogs::saveDialogAsksAboutTheFileWritten_data()
{
    QTest::addColumn<QStringList>("present");  // files in the folder
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("askedAbout");   // the file the question names; empty: no question
    QTest::addColumn<bool>("replace");         // the answer; No leaves the dialog, which is then cancelled
    QTest::addColumn<QString>("chosen");       // the name returned; empty: cancelled

    QTest::newRow("name without extension, replaced")
        << QStringList{"名簿.csv"} << "名簿" << "名簿.csv" << true << "名簿.csv";
    QTest::newRow("name without extension, kept")
        << QStringList{"名簿.csv"} << "名簿" << "名簿.csv" << false << "";
    // The .04 after the dot is not taken as an extension, so .csv is still added: 2024.04 becomes
    // 2024.04.csv, the file present.
    QTest::newRow("name with another suffix") << QStringList{"2024.04.csv"} << "2024.04" << "2024.04.csv" << true
                                              << "2024.04.csv";
    QTest::newRow("name with extension") << QStringList{"名簿.csv"} << "名簿.csv" << "名簿.csv" << true << "名簿.csv";
    // A .CSV in capitals counts as the extension, so nothing is added and the question names
    // 名簿.CSV as typed.
    QTest::newRow("extension in capitals") << QStringList{"名簿.CSV"} << "名簿.CSV" << "名簿.CSV" << true << "名簿.CSV";
    // The file written would be 名簿.csv, which does not exist, so the 名簿 present without an
    // extension brings no question.
    QTest::newRow("only the typed name present: nothing to replace")
        << QStringList{"名簿"} << "名簿" << "" << false << "名簿.csv";
    QTest::newRow("new name") << QStringList{} << "新規" << "" << false << "新規.csv";
}

void TestMessageBoxDialogs::saveDialogAsksAboutTheFileWritten()
{
    QFETCH(QStringList, present);
    QFETCH(QString, typed);
    QFETCH(QString, askedAbout);
    QFETCH(bool, replace);
    QFETCH(QString, chosen);

    // The files are made empty: only whether they exist matters to the dialog.
    QTemporaryDir folder;
    for (const QString &name : present) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    DialogUser user;
    QString question;
    // The steps run in the order the dialogs come: the name typed, then the question if a file
    // would be replaced, then the file dialog again when the answer is No.
    user.then<QFileDialog>([&](QFileDialog *dialog) { TypeFileName(dialog, folder.filePath(typed)); });
    if (!askedAbout.isEmpty()) {
        user.then<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            // Yes accepts the name; No returns to the file dialog with nothing chosen.
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
    }
    // After a No the file dialog is open again and must be rejected, or saveFileName would not
    // return.
    if (chosen.isEmpty())
        user.then<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });

    MessageBoxDialogs dialogs;
    const QString returned = dialogs.saveFileName("弁護士リスト.csv", CsvEncoding::CodePage932).path;
    // No steps left means every expected dialog appeared; an empty unexpected list means no other
    // did.
    QCOMPARE(user.stepsLeft(), 0);
    QCOMPARE(user.unexpected, QStringList());
    QCOMPARE(returned, chosen.isEmpty() ? QString() : folder.filePath(chosen));
    if (askedAbout.isEmpty())
        QVERIFY(question.isEmpty());
    else
        QVERIFY2(question.startsWith(askedAbout + " "), qPrintable(question));
}

void TestMessageBoxDialogs::saveDialogOffersTwoFileTypes_data()
{
    QTest::addColumn<CsvEncoding>("offered");
    // Each move is one arrow key on the type box, so -1 from UTF-8, the second type, selects code
    // page 932, the first.
    QTest::addColumn<int>("moves"); // on the file-type box: 0 keeps the type offered, 1 takes the one below, -1 above
    QTest::addColumn<CsvEncoding>("chosen");

    QTest::newRow("code page 932 offered, kept") << CsvEncoding::CodePage932 << 0 << CsvEncoding::CodePage932;
    QTest::newRow("UTF-8 offered, kept") << CsvEncoding::Utf8 << 0 << CsvEncoding::Utf8;
    QTest::newRow("code page 932 offered, UTF-8 chosen") << CsvEncoding::CodePage932 << 1 << CsvEncoding::Utf8;
    QTest::newRow("UTF-8 offered, code page 932 chosen") << CsvEncoding::Utf8 << -1 << CsvEncoding::CodePage932;
}

// Two file types, code page 932 first; the one offered is selected, and the
// one selected when the name is accepted comes back with it.
void TestMessageBoxDialogs::saveDialogOffersTwoFileTypes()
{
    QFETCH(CsvEncoding, offered);
    QFETCH(int, moves);
    QFETCH(CsvEncoding, chosen);
    QTemporaryDir folder;
    QStringList types;
    QString selected;
    DialogUser user;
    user.then<QFileDialog>([&](QFileDialog *dialog) {
        types = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        // The type box is found by its object name in Qt's own file dialog.
        auto *typeBox = dialog->findChild<QComboBox *>("fileTypeCombo");
        for (int k = 0; k < std::abs(moves); ++k)
            QTest::keyClick(typeBox, moves > 0 ? Qt::Key_Down : Qt::Key_Up);
        // The name is typed without an extension; both types filter *.csv, so .csv is added
        // whichever is chosen.
        TypeFileName(dialog, folder.filePath("名簿"));
    });
    const SaveChoice choice = MessageBoxDialogs().saveFileName("弁護士リスト.csv", offered);
    QCOMPARE(user.stepsLeft(), 0);
    QCOMPARE(types, (QStringList{"CSVファイル (*.csv)", "CSVファイル UTF-8 (*.csv)"}));
    QCOMPARE(selected, offered == CsvEncoding::Utf8 ? "CSVファイル UTF-8 (*.csv)" : "CSVファイル (*.csv)");
    QCOMPARE(choice.path, folder.filePath("名簿.csv"));
    QCOMPARE(choice.encoding, chosen);
}

void TestMessageBoxDialogs::saveDialogOpensWhereTheLastFileWent_data()
{
    QTest::addColumn<QString>("offered"); // %other% stands for a folder apart from the last one
    QTest::addColumn<QString>("opensIn"); // "last" or "other"
    QTest::newRow("a bare name: the folder chosen last") << "弁護士リスト.csv" << "last";
    QTest::newRow("a name with a folder of its own: that folder") << "%other%/弁護士リスト.csv" << "other";
}

// Across starts: each dialog below is another object, as after a restart.
void TestMessageBoxDialogs::saveDialogOpensWhereTheLastFileWent()
{
    QFETCH(QString, offered);
    QFETCH(QString, opensIn);
    QTemporaryDir last, other;
    QString shownFolder;
    DialogUser user;
    user.then<QFileDialog>([&](QFileDialog *dialog) { TypeFileName(dialog, QDir(last.path()).filePath("前回.csv")); });
    user.then<QFileDialog>([&](QFileDialog *dialog) {
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    // The second dialog belongs to another object, so the folder it opens in can come only from
    // what the first one left in the settings.
    QCOMPARE(MessageBoxDialogs().saveFileName("弁護士リスト.csv", CsvEncoding::CodePage932).path,
             QDir(last.path()).filePath("前回.csv"));
    QCOMPARE(MessageBoxDialogs()
                 .saveFileName(QString(offered).replace("%other%", other.path()), CsvEncoding::CodePage932)
                 .path,
             QString());
    QCOMPARE(user.stepsLeft(), 0);
    QCOMPARE(shownFolder, opensIn == "last" ? last.path() : other.path());
}

// Qt's Japanese texts call a folder "Folder" in the list's type column.
void TestMessageBoxDialogs::folderTypeIsJapanese()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("2024年"));
    QString type;
    DialogUser user;
    user.then<QFileDialog>([&](QFileDialog *dialog) {
        // Column 2 of a QFileSystemModel is its type column; the 2024年 folder gives the list a row
        // whose type is a folder's.
        auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex index = model->index(folder.filePath("2024年"));
        type = model->data(index.siblingAtColumn(2)).toString();
        dialog->reject();
    });
    MessageBoxDialogs().saveFileName(QDir(folder.path()).filePath("弁護士リスト.csv"), CsvEncoding::CodePage932);
    QCOMPARE(user.stepsLeft(), 0);
    // The expected text is Japanese, so this holds only when Qt's Japanese texts are loaded for
    // the application.
    QCOMPARE(type, "フォルダ");
}

void TestMessageBoxDialogs::questionsHaveTheDefaultAsked_data()
{
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<bool>("answer"); // of Enter
    QTest::newRow("いいえ by default") << true << false;
    QTest::newRow("はい by default") << false << true;
}

// Enter answers with the default button.
void TestMessageBoxDialogs::questionsHaveTheDefaultAsked()
{
    QFETCH(bool, defaultNo);
    QFETCH(bool, answer);
    DialogUser user;
    // Return presses the default button: with defaultNo true that is No and the answer is false;
    // with it false, Yes and true.
    user.then<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(MessageBoxDialogs().ask("取得処理を終了します。\nよろしいですか？", "終了確認", defaultNo), answer);
    QCOMPARE(user.stepsLeft(), 0);
}

int main(int argc, char **argv)
{
    // Qt's file dialog keeps its state in the user's settings: these go to a folder of their own.
    const QTemporaryDir settings;
    // Set before the application is made, so Qt reads and writes the dialog's state in this
    // folder; declared first, the folder outlives the application and goes last.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    LodorinApplication app(argc, argv);
    TestMessageBoxDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_messageboxdialogs.moc"
