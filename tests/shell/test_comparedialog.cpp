// The compare dialog on real files in a folder of the test's own: what it
// offers, what it says through the dialogs seam, what it writes, and its file
// dialogs driven as a user drives them; then how the main window opens it.
#include "changes/comparefiles.h"
#include "comparecontrols.h"
#include "dialoguser.h"
#include "interruptedrecord.h"
#include "fakebrowser.h"
#include "mainwindowcontrols.h"
#include "run/progressrecord.h"
#include "scripteddialogs.h"
#include "shell/comparedialog.h"
#include "shell/mainwindow.h"
#include "shell/lodorinapplication.h"

#include "filebytes.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Pastes the name after LODORIN_FIXTURES and a slash. That macro must be a string literal for the
// concatenation to compile. Whether the file exists is not checked here; copy() turns a missing
// fixture into qFatal.
QString Fixture(const QString &name)
{
    return QStringLiteral(LODORIN_FIXTURES "/") + name;
}

// First line of the question shown after a successful comparison. compared() matches it against
// the question's first line, and existingOutput() checks that the last shown text starts with it.
const QString successHead = QStringLiteral("取得結果の比較が完了しました。");
// Last line of that same question, the one the user answers Yes or No to.
const QString openQuestion = QStringLiteral("変更一覧を開きますか？");

} // namespace

// QtTest calls init() before and cleanup() after each data row of each slot. So every row gets a
// new temporary folder, new scripted dialogs and no compare dialog until makeDialog() is called.
class TestCompareDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Each _data slot adds the columns and rows that the slot of the same name reads back with
    // QFETCH, once per row.
    void offeredOutput_data();
    void offeredOutput();
    void offerFollowsTheLaterFileUntilReplaced();
    void missingChoice_data();
    void missingChoice();
    void compared_data();
    void compared();
    void refused_data();
    void refused();
    void existingOutput_data();
    void existingOutput();
    void browseButtons_data();
    void browseButtons();
    void fromTheContextMenu();
    void onlyWhenNoRunIsGoing_data();
    void onlyWhenNoRunIsGoing();

private:
    // A fixture copied into the folder under name (a path below it).
    QString copy(const QString &fixture, const QString &name);
    // Builds a top-level CompareDialog on the scripted dialogs and the given progress records. Its
    // open callback appends each path to opened, so no file is really opened.
    void makeDialog(const ProgressRecords &interruptedRuns = {});
    QStringList files() const;

    // A unique_ptr so that each init() can make a fresh folder; QTemporaryDir removes its folder
    // when destroyed.
    std::unique_ptr<QTemporaryDir> folder;
    // Records every message and question the code under test shows (shown, lastText) and answers
    // questions from its answers queue in order.
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<CompareDialog> dialog;
    // Holds pointers into the dialog's children, so it must die before the dialog.
    std::unique_ptr<CompareControls> ui;
    QStringList opened; // what the dialog asked to open
};

void TestCompareDialog::init()
{
    // A fresh folder per row, so files() before and after a click compares only what this row
    // wrote.
    folder = std::make_unique<QTemporaryDir>();
    // On failure QVERIFY fails the row and returns from init(), leaving the rest unset.
    QVERIFY(folder->isValid());
    // The file dialogs and the window keep their settings there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder->filePath("config")));
    // New per row, so shown starts empty and no answers are left over from an earlier row.
    dialogs = std::make_unique<ScriptedDialogs>();
    opened.clear();
}

void TestCompareDialog::cleanup()
{
    // Reverse order of dependence: ui points into the dialog, the dialog holds a reference to
    // *dialogs, and folder goes last so its files outlive every user of them.
    ui.reset();
    dialog.reset();
    dialogs.reset();
    folder.reset();
}

QString TestCompareDialog::copy(const QString &fixture, const QString &name)
{
    // name may contain a subfolder, such as "2024年/前回.csv"; mkpath creates it first.
    const QString path = folder->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy refuses to overwrite, so copying to the same name twice in one row ends the
    // process through qFatal.
    if (!QFile::copy(Fixture(fixture), path))
        qFatal("cannot copy %s", qPrintable(fixture));
    return path;
}

void TestCompareDialog::makeDialog(const ProgressRecords &interruptedRuns)
{
    // The nullptr parent makes the dialog a window of its own, with no main window behind it.
    dialog = std::make_unique<CompareDialog>(*dialogs, interruptedRuns, [this](const QString &path) { opened << path; },
                                           nullptr);
    // Built after the dialog exists, because it looks up controls inside it.
    ui = std::make_unique<CompareControls>(dialog.get());
    // Not modal: the dialog user would take it for a dialog nobody expected.
    dialog->setModal(false);
    // Shown so that isVisible() and focusWidget() mean something in the checks.
    dialog->show();
}

// The files below the folder, but the settings'.
QStringList TestCompareDialog::files() const
{
    QStringList found;
    // Recurses, so outputs in subfolders such as 2025年 are found too.
    QDirIterator it(folder->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The settings under config/ may change whenever a file dialog opens; leaving them out
        // keeps the before and after lists equal when nothing else was written.
        if (!path.startsWith(folder->filePath("config/")))
            found << path;
    }
    // Sorted, because the iterator's order is not fixed and the lists are compared whole.
    found.sort();
    return found;
}

void TestCompareDialog::offeredOutput_data()
{
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("offered");
    QTest::newRow("the run's name") << "/home/user/弁護士リスト.csv" << "/home/user/弁護士リスト_変更.csv";
    // Only the last dot starts the extension, and an upper-case .CSV is dropped and replaced by a
    // lower-case one: "2024.04.CSV" gives "2024.04_変更.csv".
    QTest::newRow("dots in the name, extension in capitals") << "/data/2024.04.CSV" << "/data/2024.04_変更.csv";
    QTest::newRow("no extension") << "/data/名簿" << "/data/名簿_変更.csv";
    // An extension other than .csv is kept, and the suffix and .csv are appended after it.
    QTest::newRow("another extension") << "/data/名簿.txt" << "/data/名簿.txt_変更.csv";
    QTest::newRow("a name without folder") << "名簿.csv" << "名簿_変更.csv";
    // A path ending in a slash names no file, so nothing is offered, just as for an empty path.
    QTest::newRow("a folder") << "/data/" << "";
    QTest::newRow("nothing") << "" << "";
}

void TestCompareDialog::offeredOutput()
{
    QFETCH(QString, later);
    QFETCH(QString, offered);
    // The static helper is checked on its own, with no dialog built.
    QCOMPARE(CompareDialog::offeredOutput(later), offered);
}

void TestCompareDialog::offerFollowsTheLaterFileUntilReplaced()
{
    makeDialog();
    // Nothing is offered before a later file is chosen.
    QVERIFY(ui->edtOutput->text().isEmpty());
    ui->edtLater->setText("/data/1月.csv");
    QCOMPARE(ui->edtOutput->text(), "/data/1月_変更.csv");
    ui->edtLater->setText("/data/2月.csv");
    QCOMPARE(ui->edtOutput->text(), "/data/2月_変更.csv");
    ui->edtLater->clear();
    // While the output still holds the offered name, clearing the later file clears the output
    // too.
    QVERIFY(ui->edtOutput->text().isEmpty());

    // A name of the user's own stays, whatever the later file.
    ui->edtLater->setText("/data/3月.csv");
    // Typing another name detaches the output field from the later file from here on.
    ui->edtOutput->setText("/data/差分.csv");
    ui->edtLater->setText("/data/4月.csv");
    QCOMPARE(ui->edtOutput->text(), "/data/差分.csv");
    ui->edtLater->clear();
    // Even clearing the later file leaves the user's own name in place.
    QCOMPARE(ui->edtOutput->text(), "/data/差分.csv");
}

void TestCompareDialog::missingChoice_data()
{
    QTest::addColumn<int>("empty"); // 0 earlier, 1 later, 2 output
    QTest::addColumn<QString>("told");
    QTest::newRow("earlier") << 0 << "前回の取得結果のファイルを指定してください。";
    QTest::newRow("later") << 1 << "今回の取得結果のファイルを指定してください。";
    QTest::newRow("output") << 2 << "変更一覧の保存先を指定してください。";
}

// Said, with the cursor put where the choice is missing; nothing compared.
void TestCompareDialog::missingChoice()
{
    QFETCH(int, empty);
    QFETCH(QString, told);
    makeDialog();
    // The other two fields hold real files, so the one blanked below is the only thing missing.
    ui->edtEarlier->setText(copy("lawyers_earlier.csv", "前回.csv"));
    ui->edtLater->setText(copy("lawyers_later.csv", "今回.csv"));
    const std::array<QLineEdit *, 3> fields{ui->edtEarlier, ui->edtLater, ui->edtOutput};
    // Two spaces rather than an empty field, so a field of blanks must count as missing.
    fields[empty]->setText("  ");
    // Snapshot taken after the copies, so any file the click writes would show up.
    const QStringList before = files();

    ui->btnCompare->click();
    // Exactly one message, the error, and no question after it.
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].kind, "tell");
    QCOMPARE(dialogs->shown[0].text, told);
    QCOMPARE(dialogs->shown[0].caption, "Error");
    // Focus goes to the field that was blanked, ready for the user to type.
    QCOMPARE(dialog->focusWidget(), fields[empty]);
    QVERIFY(dialog->isVisible());
    QCOMPARE(files(), before);
}

void TestCompareDialog::compared_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QList<int>>("counts"); // 新規, 抹消, 変更
    QTest::addColumn<QString>("expected");  // the fixture of the change list's bytes, when there is one
    QTest::addColumn<QString>("note");      // the start of the one note after the earlier file's path
    QTest::addColumn<bool>("open");         // the user's answer

    // Rows with an expected fixture compare the written bytes; the repeated-line row has none and
    // only checks that the file exists.
    QTest::newRow("lawyers, opened") << "lawyers_earlier.csv" << "lawyers_later.csv" << QList<int>{1, 1, 2}
                                     << "changes_lawyers.csv" << QString() << true;
    QTest::newRow("corporations, not opened") << "corporations_earlier.csv" << "corporations_later.csv"
                                              << QList<int>{2, 1, 1} << "changes_corporations.csv" << QString()
                                              << false;
    QTest::newRow("a repeated line, said") << "repeated_line.csv" << "lawyers_later.csv" << QList<int>{3, 1, 1}
                                           << QString() << ": 同じ内容の行が1行重複していました" << false;
    // The earlier file without its byte order mark gives the same change list as the one with it,
    // plus a note.
    QTest::newRow("UTF-8 without its mark, said")
        << "lawyers_earlier_nomark.csv" << "lawyers_later.csv" << QList<int>{1, 1, 2} << "changes_lawyers.csv"
        << " は BOM のない UTF-8 として読みました。" << false;
}

// The counts, the notes and the offer to open the change list, with No the
// default; the dialog closes first. The offered name is the one written.
void TestCompareDialog::compared()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QList<int>, counts);
    QFETCH(QString, expected);
    QFETCH(QString, note);
    QFETCH(bool, open);
    makeDialog();
    // The two files lie in different subfolders, so the offered output must follow the later
    // file's folder.
    const QString earlierPath = copy(earlier, "2024年/前回.csv");
    ui->edtEarlier->setText(earlierPath);
    ui->edtLater->setText(copy(later, "2025年/今回.csv"));
    const QString output = folder->filePath("2025年/今回_変更.csv");
    QCOMPARE(ui->edtOutput->text(), output);
    // The only answer needed is the one to the question about opening the list; an extra question
    // would find the queue empty.
    dialogs->answers.enqueue(open);
    bool visibleWhenAsked = true;
    // Runs while the question is being shown, so it records whether the dialog had already closed
    // by then.
    dialogs->whileAsking = [&] { visibleWhenAsked = dialog->isVisible(); };

    ui->btnCompare->click();
    QCOMPARE(dialogs->shown.size(), 1);
    const ScriptedDialogs::Shown &asked = dialogs->shown[0];
    QCOMPARE(asked.kind, "ask");
    QCOMPARE(asked.caption, "処理確認");
    QVERIFY(asked.defaultNo);
    const QStringList lines = asked.text.split(u'\n');
    // Head, counts and question make three lines, and a note adds a fourth. For the lawyers row
    // the second line reads "新規 1件、抹消 1件、変更 2件".
    QCOMPARE(lines.size(), note.isEmpty() ? 3 : 4);
    QCOMPARE(lines.first(), successHead);
    QCOMPARE(lines[1], QString("新規 %1件、抹消 %2件、変更 %3件").arg(counts[0]).arg(counts[1]).arg(counts[2]));
    if (!note.isEmpty())
        QVERIFY2(lines[2].startsWith(earlierPath + note), qPrintable(lines[2]));
    QCOMPARE(lines.last(), openQuestion);
    QVERIFY(!visibleWhenAsked);
    // The dialog was accepted, not merely hidden, before the question came.
    QCOMPARE(dialog->result(), QDialog::Accepted);

    // The list is handed to the open callback only on Yes, and with exactly the path written.
    QCOMPARE(opened, open ? QStringList{output} : QStringList());
    QVERIFY(QFile::exists(output));
    if (!expected.isEmpty())
        QCOMPARE(FileBytes(output), FileBytes(Fixture(expected)));
}

void TestCompareDialog::refused_data()
{
    QTest::addColumn<QString>("later");     // a fixture; empty: no file there
    QTest::addColumn<QString>("output");    // below the folder; empty: the offered name
    QTest::addColumn<bool>("interrupted");  // the progress record names the later file
    QTest::addColumn<QString>("why");       // said after a path

    QTest::newRow("missing") << QString() << QString() << false << " が見つかりません。";
    QTest::newRow("another category") << "corporations_later.csv" << QString() << false << " は弁護士の一覧、";
    QTest::newRow("of an interrupted run") << "lawyers_later.csv" << QString() << true << " は中断した取得のファイルで";
    QTest::newRow("the output is the earlier file")
        << "lawyers_later.csv" << "前回.csv" << false << " と同じです。別の保存先を指定してください。";
}

// The library's message whole, as an error; no question, nothing written,
// and the dialog stays with the choices for the user to correct.
void TestCompareDialog::refused()
{
    QFETCH(QString, later);
    QFETCH(QString, output);
    QFETCH(bool, interrupted);
    QFETCH(QString, why);
    // Kept under config/ so that files() ignores it; the dialog and the direct CompareFiles call
    // below both read this same record.
    const ProgressRecords record(folder->filePath("config/lodorin/progress"));
    makeDialog(record);
    const QString earlierPath = copy("lawyers_earlier.csv", "前回.csv");
    // The missing row names a path in the folder with no file at it.
    const QString laterPath = later.isEmpty() ? folder->filePath("今回.csv") : copy(later, "今回.csv");
    if (interrupted)
        QVERIFY(RecordInterruptedRun(record, laterPath));
    ui->edtEarlier->setText(earlierPath);
    ui->edtLater->setText(laterPath);
    if (!output.isEmpty())
        ui->edtOutput->setText(folder->filePath(output));
    // Read after the fields are set, so for rows with no output given this is the offered name.
    const QString outputPath = ui->edtOutput->text();
    const QStringList before = files();
    // For the last row the output is the earlier file itself, so its bytes must survive the
    // refusal.
    const QByteArray earlierBytes = FileBytes(earlierPath);

    ui->btnCompare->click();
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].kind, "tell");
    QCOMPARE(dialogs->shown[0].caption, "Error");
    // The same inputs passed straight to the library. The dialog must show its failure message
    // unchanged.
    const CompareResult direct = CompareFiles({earlierPath, laterPath, outputPath, record});
    QVERIFY(std::holds_alternative<CompareFailure>(direct));
    QCOMPARE(dialogs->shown[0].text, std::get<CompareFailure>(direct).message);
    // A readable check of the reason on top of the exact comparison above.
    QVERIFY2(dialogs->shown[0].text.contains(why), qPrintable(dialogs->shown[0].text));

    QVERIFY(dialog->isVisible());
    QCOMPARE(ui->edtEarlier->text(), earlierPath);
    QCOMPARE(ui->edtLater->text(), laterPath);
    // All three choices stay as they were, so the user can correct just one of them.
    QCOMPARE(ui->edtOutput->text(), outputPath);
    QCOMPARE(files(), before);
    QCOMPARE(FileBytes(earlierPath), earlierBytes);
    QVERIFY(opened.isEmpty());
}

void TestCompareDialog::existingOutput_data()
{
    QTest::addColumn<bool>("throughSaveDialog"); // chosen with 参照..., where Qt asks
    QTest::addColumn<bool>("replace");           // the answer to whichever question
    QTest::addColumn<bool>("interrupted");       // the file of an interrupted run
    QTest::newRow("typed, kept") << false << false << false;
    QTest::newRow("typed, replaced") << false << true << false;
    QTest::newRow("chosen, replaced") << true << true << false;
    QTest::newRow("typed, an interrupted run's") << false << true << true;
    // Qt's own replace question was answered Yes, yet the interrupted run's file is still kept.
    QTest::newRow("chosen, an interrupted run's, though Qt's Yes") << true << true << true;
}

// A change list already there is replaced only when the user says so, and
// asked about once; the file of an interrupted run never, with no question
// and the reason told.
void TestCompareDialog::existingOutput()
{
    QFETCH(bool, throughSaveDialog);
    QFETCH(bool, replace);
    QFETCH(bool, interrupted);
    const ProgressRecords records(folder->filePath("config/lodorin/progress"));
    makeDialog(records);
    ui->edtEarlier->setText(copy("lawyers_earlier.csv", "前回.csv"));
    ui->edtLater->setText(copy("lawyers_later.csv", "今回.csv"));
    const QString output = folder->filePath("変更.csv");
    // Content unlike any change list, so FileBytes tells at once whether the file was replaced.
    const QByteArray old = "an earlier change list\r\n";
    {
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    if (interrupted)
        QVERIFY(RecordInterruptedRun(records, output));
    if (throughSaveDialog) {
        DialogUser user;
        QString qtQuestion;
        // Typed without an extension; Qt's question must then name "変更.csv", so the save dialog
        // adds the suffix before asking.
        user.then<QFileDialog>([&](QFileDialog *save) { TypeFileName(save, folder->filePath("変更")); });
        user.then<QMessageBox>([&](QMessageBox *box) {
            qtQuestion = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        // The checks just after this click rely on the file dialog and Qt's question running their
        // event loops inside it, where the DialogUser's steps act.
        ui->btnOutput->click();
        QCOMPARE(user.stepsLeft(), 0);
        QCOMPARE(user.unexpected, QStringList());
        QVERIFY2(qtQuestion.startsWith("変更.csv "), qPrintable(qtQuestion));
    } else {
        // Typed without an extension; pressing compare must turn it into 変更.csv, as the check
        // below the click shows.
        ui->edtOutput->setText(folder->filePath("変更"));
    }
    // First the answer to the replace question, then No to opening the list. The save-dialog rows
    // use only the second.
    dialogs->answers.enqueue(replace);
    dialogs->answers.enqueue(false);
    const QStringList before = files();

    ui->btnCompare->click();
    QCOMPARE(ui->edtOutput->text(), output);
    // value() yields a default entry when nothing was shown, so the checks below fail cleanly
    // instead of reading past the end.
    const ScriptedDialogs::Shown &first = dialogs->shown.value(0);
    if (interrupted) {
        // Refused outright: one error, with no question asked first.
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(first.kind, "tell");
        QCOMPARE(first.caption, "Error");
        QCOMPARE(first.text, "保存先の " + output
                                 + " は中断した取得のファイルのため、置き換えられません"
                                   "（変更一覧で置き換えると、続きから取得できなくなります）。別の保存先を指定してください。");
        QCOMPARE(FileBytes(output), old);
        QCOMPARE(files(), before);
        QVERIFY(dialog->isVisible());
        return;
    }
    // Only when the name was typed does the dialog ask itself. After the save dialog, Qt has
    // already asked, so the user is asked about once either way.
    if (!throughSaveDialog) {
        QCOMPARE(first.kind, "ask");
        QCOMPARE(first.text, "変更.csv は既に存在します。\n置き換えますか？");
        QCOMPARE(first.caption, "取得結果の比較");
        QVERIFY(first.defaultNo);
    }
    // A No keeps the old bytes and leaves the dialog open, with no comparison run.
    if (!replace) {
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(FileBytes(output), old);
        QCOMPARE(files(), before);
        QVERIFY(dialog->isVisible());
        return;
    }
    // Replace question plus success question when typed; only the success question after the save
    // dialog.
    QCOMPARE(dialogs->shown.size(), throughSaveDialog ? 1 : 2);
    QVERIFY(dialogs->lastText().startsWith(successHead));
    QCOMPARE(FileBytes(output), FileBytes(Fixture("changes_lawyers.csv")));
}

void TestCompareDialog::browseButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed"); // below the folder; empty: cancelled
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("chosen"); // below the folder; empty: the field as it was

    const QString earlierCaption = "前回の取得結果のファイルを指定してください";
    const QString laterCaption = "今回の取得結果のファイルを指定してください";
    const QString outputCaption = "変更一覧の保存先を指定してください";
    // The fields of the other two buttons are set below to files in 以前, so each row's file dialog
    // must start there and not in the top folder.
    QTest::newRow("earlier") << "btnEarlier" << earlierCaption << false << "前回.csv" << "edtEarlier" << "前回.csv";
    QTest::newRow("earlier, cancelled") << "btnEarlier" << earlierCaption << false << "" << "edtEarlier" << "";
    QTest::newRow("later") << "btnLater" << laterCaption << false << "今回.csv" << "edtLater" << "今回.csv";
    QTest::newRow("output without extension")
        << "btnOutput" << outputCaption << true << "変更一覧" << "edtOutput" << "変更一覧.csv";
    QTest::newRow("output, cancelled") << "btnOutput" << outputCaption << true << "" << "edtOutput" << "";
}

// Qt's own file dialogs, CSV files only, each starting in the folder of the
// files already chosen; the name chosen goes into its field.
void TestCompareDialog::browseButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, chosen);
    // Files of the same names in the top folder, so the typed name resolves to a real file there.
    copy("lawyers_earlier.csv", "前回.csv");
    copy("lawyers_later.csv", "今回.csv");
    // The other files lie in a folder of their own, where the dialog starts.
    const QString elsewhere = folder->filePath("以前");
    makeDialog();
    if (field != "edtEarlier")
        ui->edtEarlier->setText(copy("lawyers_earlier.csv", "以前/前回.csv"));
    if (field != "edtLater")
        ui->edtLater->setText(copy("lawyers_later.csv", "以前/今回.csv"));
    // The field for this row's button, looked up by object name, with its text before browsing
    // kept for the cancelled rows.
    auto *edit = FindControl<QLineEdit>(dialog.get(), field);
    const QString before = edit->text();

    DialogUser user;
    QString shownCaption;
    QStringList filters;
    // Start values that no row expects, so a step that never ran fails the comparisons below.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QString startFolder;
    user.then<QFileDialog>([&](QFileDialog *files) {
        shownCaption = files->windowTitle();
        filters = files->nameFilters();
        mode = files->fileMode();
        accept = files->acceptMode();
        startFolder = files->directory().absolutePath();
        // Cancelled rows close the file dialog with no name, and the field must keep its old text.
        if (typed.isEmpty())
            files->reject();
        else
            TypeFileName(files, folder->filePath(typed));
    });
    FindControl<QPushButton>(dialog.get(), button)->click();
    QCOMPARE(user.stepsLeft(), 0);
    QCOMPARE(user.unexpected, QStringList());
    QCOMPARE(shownCaption, caption);
    QCOMPARE(filters, QStringList{"CSVファイル (*.csv)"});
    QCOMPARE(accept, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog accepts any name; the open dialogs accept only files that exist.
    QCOMPARE(mode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QCOMPARE(startFolder, elsewhere);
    // For the output row the earlier text is the name offered from 以前/今回.csv, which a cancel
    // keeps.
    QCOMPARE(edit->text(), chosen.isEmpty() ? before : folder->filePath(chosen));
    QVERIFY(dialogs->shown.isEmpty());
}

// Right click, the entry by its letter: the dialog over the window, which
// refuses the file of the window's interrupted run.
void TestCompareDialog::fromTheContextMenu()
{
    QVERIFY(QDir(folder->path()).mkdir("db"));
    // The window is built on folder, with the area database copied to db/bnx_data.db below it.
    QVERIFY(QFile::copy(LODORIN_AREA_DB, folder->filePath("db/bnx_data.db")));
    // An empty browser factory: this test starts no run.
    MainWindow window(folder->path(), *dialogs, nullptr, BrowserFactory());
    QSignalSpy applied(&window, &MainWindow::conditionsApplied);
    window.show();
    // Waits until the stored conditions are applied, before touching the window.
    QVERIFY(applied.wait(5000));
    const QString earlierPath = copy("lawyers_earlier.csv", "前回.csv");
    const QString laterPath = copy("lawyers_later.csv", "今回.csv");
    // Marks the later file as interrupted in the window's own progress records, so the comparison
    // must refuse it.
    QVERIFY(RecordInterruptedRun(window.conditionsFiles().progressRecords(), laterPath));

    QStringList entries;
    // Polls for the popup as DialogUser polls for dialogs, since the menu runs its event loop
    // inside sendEvent.
    QTimer menuUser;
    connect(&menuUser, &QTimer::timeout, &window, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        menuUser.stop();
        for (const QAction *action : menu->actions())
            entries << action->text();
        // The letter after & in the entry's text chooses it from the keyboard.
        QTest::keyClick(menu, Qt::Key_C);
    });
    menuUser.start(20);
    DialogUser user;
    QString caption;
    QWidget *owner = nullptr;
    user.then<CompareDialog>([&](CompareDialog *compare) {
        caption = compare->windowTitle();
        owner = compare->parentWidget();
        const CompareControls controls(compare);
        controls.edtEarlier->setText(earlierPath);
        controls.edtLater->setText(laterPath);
        // Compare is refused, so the dialog stays; Cancel then closes it and lets the context menu
        // event return.
        controls.btnCompare->click();
        controls.btnCancel->click();
    });
    const QPoint at(180, 60);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    QApplication::sendEvent(&window, &event);
    // Retries, since the step's action runs from a zero timer and may not have finished yet.
    QTRY_COMPARE(user.stepsLeft(), 0);

    // The first entry is empty, as a separator's text is.
    QCOMPARE(entries, (QStringList{"", "アクセス制限確認(&D)", "前回の取得結果と比較(&C)..."}));
    QCOMPARE(caption, "取得結果の比較");
    QCOMPARE(owner, &window);
    QCOMPARE(user.unexpected, QStringList());
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY2(dialogs->lastText().startsWith(laterPath + " は中断した取得のファイルで"), qPrintable(dialogs->lastText()));
    // Refused before writing: no offered change list beside the later file.
    QVERIFY(!QFile::exists(folder->filePath("今回_変更.csv")));
    window.closeConfirmed();
}

void TestCompareDialog::onlyWhenNoRunIsGoing_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("idle") << false;
    QTest::newRow("during a run") << true;
}

// As the access check: refused while a run is going, with the same kind of notice.
void TestCompareDialog::onlyWhenNoRunIsGoing()
{
    QFETCH(bool, running);
    QVERIFY(QDir(folder->path()).mkdir("db"));
    QVERIFY(QFile::copy(LODORIN_AREA_DB, folder->filePath("db/bnx_data.db")));
    FakeBrowser list, detail;
    // Whatever the parent and address, every run gets the same two fake browsers.
    BrowserFactory browsers = [&](QWidget *, const QUrl &) -> BrowserMaker {
        return [&](RequestGate &) { return std::pair<Browser *, Browser *>{&list, &detail}; };
    };
    MainWindow window(folder->path(), *dialogs, nullptr, browsers);
    const MainWindowControls controls(&window);
    QSignalSpy applied(&window, &MainWindow::conditionsApplied);
    window.show();
    QVERIFY(applied.wait(5000));
    if (running) {
        controls.clstCtgr->setChecked(0, true);
        controls.clstArea->setChecked(12, true);
        // The file name the run's save request is given through the scripted dialogs.
        dialogs->fileNames.enqueue(folder->filePath("out.csv"));
        controls.btnAction->click();
        // An enabled cancel button shows the run is still going when the comparison is asked for.
        QVERIFY(controls.btnCancel->isEnabled());
    }

    DialogUser user;
    QString caption;
    // The compare dialog is expected only when idle; during a run any dialog that came would be
    // recorded in unexpected.
    if (!running)
        user.then<CompareDialog>([&](CompareDialog *compare) {
            caption = compare->windowTitle();
            compare->reject();
        });
    window.compareCollections();
    QCOMPARE(user.stepsLeft(), 0);
    QCOMPARE(user.unexpected, QStringList());
    if (running) {
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->lastText(), "データ取得中は取得結果の比較はできません。");
        QCOMPARE(dialogs->shown.last().caption, "しばらくお待ちください。");
    } else {
        QCOMPARE(caption, "取得結果の比較");
        QVERIFY(dialogs->shown.isEmpty());
    }
    window.closeConfirmed();
}

int main(int argc, char **argv)
{
    // LodorinApplication takes the place of QTEST_MAIN's application, so the tests run under the
    // program's own application object.
    LodorinApplication app(argc, argv);
    TestCompareDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_comparedialog.moc"
