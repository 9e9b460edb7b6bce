// "lodorin compare" as a user runs it: the real program, in a folder of its
// own with its own configuration folder, on the fixture files.
#include "run/progressrecords.h"

#include "filebytes.h"
#include "interruptedrecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

namespace {

// Joins LODORIN_FIXTURES and the name with a slash. Several expected messages embed this same
// string, so a row matches only when the program repeats an input path exactly as it was given.
QString Fixture(const QString &name)
{
    return QStringLiteral(LODORIN_FIXTURES "/") + name;
}

// The default exitCode of -1 is also what compare returns after a timeout, so a hung run fails
// every exit-code check instead of passing as 0.
struct Result
{
    int exitCode = -1;
    QStringList out; // standard output
    // Split on newlines with empty parts skipped, so the final newline adds no empty entry and a
    // single printed line gives size 1.
    QStringList lines; // standard error
};

// Each instance owns a QTemporaryDir, which is removed when the object goes. The program runs
// inside it with its configuration and runtime folders below it, so no two tests share records or
// output files.
class Program
{
public:
    Program()
    {
        // The runtime folder is made before any run and given owner-only permissions, as the XDG
        // base directory specification asks of XDG_RUNTIME_DIR. It also serves the "output a
        // folder" row as a folder that always exists.
        QDir(folder.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    // Where collect keeps the records of interrupted runs for this program.
    ProgressRecords progressRecords() const
    {
        // This path lies under config, the folder compare passes as XDG_CONFIG_HOME. Records
        // written here are therefore the ones the program looks up.
        return ProgressRecords(path(QStringLiteral("config/lodorin/progress")));
    }

    // Runs in the folder, so that relative paths lie there.
    Result compare(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without this the program would read and write the user's real configuration, including
        // any interrupted-run records there.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        process.setProcessEnvironment(env);
        // Relative --output values such as "changes.csv" or "no/such/changes.csv" resolve inside
        // the test folder.
        process.setWorkingDirectory(folder.path());
        process.start(QStringLiteral(LODORIN_PROGRAM), QStringList{QStringLiteral("compare")} + arguments);
        // Sixty seconds at most. On a timeout the process is killed and reaped, and the default
        // Result (exit -1, no lines) is returned.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // A crash gives -1, because QProcess keeps an exit code only for a normal exit. Both
        // streams are decoded in the local 8-bit encoding, as a terminal would show them.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)};
    }

    // The files the program left in its folder, its own folders apart.
    QStringList filesWritten() const { return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // Every file below the folder, records included, with its bytes.
    QMap<QString, QByteArray> everyFile() const
    {
        QMap<QString, QByteArray> files;
        // Hidden and system files are included and subfolders are walked, so the map also holds
        // the progress records. Its keys are full paths, so a moved file shows as a difference.
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, FileBytes(path));
        }
        return files;
    }
    // Records an interrupted run that writes into file.
    bool recordInterruptedRun(const QString &file) const { return RecordInterruptedRun(progressRecords(), path(file)); }

private:
    QTemporaryDir folder;
};

} // namespace

class TestCompareCommand : public QObject
{
    Q_OBJECT

private slots:
    void writesTheChangeList_data();
    void writesTheChangeList();
    void refusals_data();
    void refusals();
    void outputTaken_data();
    void outputTaken();
    void interruptedRunIsNamed();
    void help();
};

// One row per successful comparison: the input fixtures, an optional fixture holding the exact
// expected bytes, warning lines, the counts in the end line, and --output as typed.
void TestCompareCommand::writesTheChangeList_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("expected"); // the change list, when a fixture holds it
    QTest::addColumn<QStringList>("lines"); // before the end line
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("output"); // as given; changes.csv is written

    QTest::newRow("lawyers") << "lawyers_earlier.csv"
                             << "lawyers_later.csv"
                             << "changes_lawyers.csv" << QStringList() << "新規 1件、抹消 1件、変更 2件" << "changes.csv";
    QTest::newRow("corporations") << "corporations_earlier.csv"
                                  << "corporations_later.csv"
                                  << "changes_corporations.csv" << QStringList() << "新規 2件、抹消 1件、変更 1件"
                                  << "changes.csv";
    // The earlier file has one duplicated line. The warning names it and comes before the end
    // line. The output has no fixture, so only the counts and the file name are checked.
    QTest::newRow("a repeated line named first")
        << "repeated_line.csv"
        << "lawyers_later.csv" << QString()
        << QStringList{Fixture("repeated_line.csv")
                       + ": 同じ内容の行が1行重複していました（登録番号 12345 の 5行目（2行目と同じ） など）。"
                         "それぞれ最初の行で比較しました。"}
        << "新規 3件、抹消 1件、変更 1件" << "changes.csv";
    // --output is given as "changes", but the expected end line and the file check both name
    // changes.csv, so the program must add the extension itself.
    QTest::newRow("the extension completed") << "lawyers_earlier.csv"
                                             << "lawyers_later.csv"
                                             << "changes_lawyers.csv" << QStringList() << "新規 1件、抹消 1件、変更 2件"
                                             << "changes";
    // The later file lacks a byte-order mark. One line reports that it was read as UTF-8 anyway,
    // and the counts match the marked version's.
    QTest::newRow("UTF-8 without its mark, said")
        << "lawyers_earlier.csv" << "lawyers_later_nomark.csv" << QString()
        << QStringList{Fixture("lawyers_later_nomark.csv") + " は BOM のない UTF-8 として読みました。"}
        << "新規 1件、抹消 1件、変更 2件" << "changes.csv";
}

void TestCompareCommand::writesTheChangeList()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);
    QFETCH(QString, counts);
    QFETCH(QString, output);
    Program program;

    // The inputs are fixture paths; the output stays as typed, relative to the folder compare runs
    // in.
    const Result result = program.compare({Fixture(earlier), Fixture(later), "--output", output});
    QCOMPARE(result.exitCode, 0);
    // Stderr must hold exactly the warning lines and then one end line, "完了: " + counts + ", " +
    // the full output path, and nothing else.
    QCOMPARE(result.lines, lines + QStringList{"完了: " + counts + ", " + program.path("changes.csv")});
    QVERIFY(result.out.isEmpty());
    // QDir::Files leaves out the runtime and config folders, so any stray temporary or partial
    // file beside changes.csv fails here.
    QCOMPARE(program.filesWritten(), QStringList{"changes.csv"});
    // Rows without an expected fixture compare only the counts, because their change list is not
    // stored as a file.
    if (!expected.isEmpty())
        QCOMPARE(FileBytes(program.path("changes.csv")), FileBytes(Fixture(expected)));
}

void TestCompareCommand::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the start of the one line printed

    const QString earlier = Fixture("lawyers_earlier.csv");
    const QString later = Fixture("lawyers_later.csv");
    const QStringList output{"--output", "changes.csv"};
    // Usage mistakes end with 64. Problems in the input files (a damaged line, two categories, a
    // missing file) end with 65. A save that fails ends with 8.
    QTest::newRow("no file") << output << 64
                             << "比較する2つの CSV ファイル（前に取得したもの、後で取得したもの）を指定してください。";
    QTest::newRow("one file") << QStringList{earlier} + output << 64 << "比較する2つの CSV ファイル";
    QTest::newRow("three files") << QStringList{earlier, later, "third.csv"} + output << 64
                                 << "余分な引数があります: third.csv";
    QTest::newRow("no output") << QStringList{earlier, later} << 64
                               << "--output で変更一覧の保存先の CSV ファイルを指定してください。";
    QTest::newRow("unknown option") << QStringList{earlier, later, "--fast"} + output << 64
                                    << "不明なオプションです: --fast（lodorin compare --help で使い方を表示します）";
    // The output path equals the later input, so the later input would be overwritten; it is
    // refused with 64 before anything is read.
    QTest::newRow("output over the later file")
        << QStringList{earlier, later, "--output", later} << 64 << "保存先の " + later + " は比較するファイル";
    QTest::newRow("a damaged line") << QStringList{Fixture("damaged_short_line.csv"), later} + output << 65
                                    << Fixture("damaged_short_line.csv") + " の 4行目が壊れています";
    QTest::newRow("two categories") << QStringList{earlier, Fixture("corporations_later.csv")} + output << 65
                                    << earlier + " は弁護士の一覧、";
    QTest::newRow("a missing file") << QStringList{earlier, "missing.csv"} + output << 65
                                    << "missing.csv が見つかりません。";
    // No folder "no/such" exists under the test folder, so the save itself fails and the command
    // ends with 8.
    QTest::newRow("output folder missing") << QStringList{earlier, later, "--output", "no/such/changes.csv"} << 8
                                           << "変更一覧を no/such/changes.csv に保存できませんでした"
                                              "（ファイルかフォルダーがありません）。";
    QTest::newRow("output a folder") << QStringList{earlier, later, "--output", "runtime"} << 64
                                     << "保存先の runtime はフォルダーです。";
}

// One Japanese line, the documented exit code, no file written.
void TestCompareCommand::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    Program program;

    const Result result = program.compare(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // Exactly one line. Only its start is compared because the tail, such as the help hint, varies
    // by message.
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(result.lines.first().startsWith(message), qPrintable(result.lines.first()));
    // An empty list means nothing was created, not even a partial or temporary output.
    QCOMPARE(program.filesWritten(), QStringList());
}

// The program finds the record where collect leaves it, and refuses the file it names.
void TestCompareCommand::interruptedRunIsNamed()
{
    Program program;
    // The later file is copied into the folder, so the interrupted-run record can name a path that
    // the program then receives as an input.
    const QString later = program.path("later.csv");
    QVERIFY(QFile::copy(Fixture("lawyers_later.csv"), later));
    // RecordInterruptedRun writes into progressRecords(), the same place the program finds through
    // XDG_CONFIG_HOME.
    QVERIFY(RecordInterruptedRun(program.progressRecords(), later));

    const Result result = program.compare({Fixture("lawyers_earlier.csv"), later, "--output", "changes.csv"});
    QCOMPARE(result.exitCode, 65);
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(result.lines.first().startsWith(later + " は中断した取得のファイルで"), qPrintable(result.lines.first()));
    // Only the copied input remains; no change list was written.
    QCOMPARE(program.filesWritten(), QStringList{"later.csv"});
}

void TestCompareCommand::outputTaken_data()
{
    QTest::addColumn<QString>("taken");  // what holds changes.csv: "file", "run" (an interrupted run's), "run, gone"
    QTest::addColumn<QString>("output"); // as given
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the one line printed, %1 for changes.csv

    const QString exists = "%1 は既にあります。置き換えるには --force を付けて実行してください。";
    const QString ofRun = "保存先の %1 は中断した取得のファイルのため、置き換えられません"
                          "（変更一覧で置き換えると、続きから取得できなくなります）。別の保存先を指定してください。";
    QTest::newRow("kept") << "file" << "changes.csv" << false << 73 << exists;
    QTest::newRow("kept, named without extension") << "file" << "changes" << false << 73 << exists;
    QTest::newRow("replaced with --force") << "file" << "changes.csv" << true << 0 << QString();
    QTest::newRow("an interrupted run's") << "run" << "changes.csv" << false << 73 << ofRun;
    QTest::newRow("an interrupted run's, with --force") << "run" << "changes.csv" << true << 73 << ofRun;
    // Whatever took its place would keep the run from being continued.
    QTest::newRow("an interrupted run's, gone") << "run, gone" << "changes.csv" << true << 73 << ofRun;
}

// Refused before anything is read: not a byte of any file changes. Replaced:
// the output alone changes.
void TestCompareCommand::outputTaken()
{
    QFETCH(QString, taken);
    QFETCH(QString, output);
    QFETCH(bool, force);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    Program program;
    const QString earlier = program.path("earlier.csv");
    const QString later = program.path("later.csv");
    const QString changes = program.path("changes.csv");
    QVERIFY(QFile::copy(Fixture("lawyers_earlier.csv"), earlier));
    QVERIFY(QFile::copy(Fixture("lawyers_later.csv"), later));
    // In "run, gone" the record names changes.csv but no such file exists. The refusal must
    // therefore come from the record alone.
    if (taken != "run, gone") {
        QFile file(changes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier change list\r\n");
    }
    // Both "run" rows leave a record naming changes.csv, with or without the file itself.
    if (taken.startsWith("run"))
        QVERIFY(program.recordInterruptedRun("changes.csv"));
    // A snapshot of every file, the record included, so the final comparison catches any write,
    // removal or new file.
    QMap<QString, QByteArray> before = program.everyFile();

    const Result result = program.compare(QStringList{earlier, later, "--output", output}
                                          + (force ? QStringList{"--force"} : QStringList()));
    QCOMPARE(result.exitCode, exitCode);
    QMap<QString, QByteArray> after = program.everyFile();
    // On success, take() removes the output from the after-map, and before must have held it. The
    // remaining files, inputs and records alike, must then match byte for byte.
    if (exitCode == 0) {
        QCOMPARE(result.lines, QStringList{"完了: 新規 1件、抹消 1件、変更 2件, " + changes});
        QCOMPARE(after.take(changes), FileBytes(Fixture("changes_lawyers.csv")));
        QVERIFY(before.contains(changes));
        before.remove(changes);
    } else {
        // Refusals fill %1 with the name as given. This holds even for "changes" typed without its
        // extension, which is reported as changes.csv.
        QCOMPARE(result.lines, QStringList{message.arg("changes.csv")});
    }
    QCOMPARE(after, before);
}

void TestCompareCommand::help()
{
    Program program;
    const Result result = program.compare({"--help"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.lines.isEmpty());
    // The first line of standard output is the usage line, compared exactly. Help writes nothing
    // to standard error.
    QCOMPARE(result.out.value(0), "使い方: lodorin compare [オプション] EARLIER LATER --output CHANGES");
    // Wrapped to the width of its reader: the parts are read across the breaks.
    const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    // Every whitespace character is removed from the joined output, so a line break at any
    // terminal width cannot split a phrase being searched.
    const QString text = squeezed(result.out.join(u'\n'));
    // Each part is squeezed the same way before the search. The exit-code summary is checked in
    // two pieces, which leaves out the wording for 64.
    for (const QString &part : {"--output <FILE>", "--force", "EARLIER", "LATER", "終了コード: 0 保存した、8 保存できない、64 ",
                                "、73 保存先が既にある（--force で置き換える）か、保存先が中断した取得のファイル（置き換えない）。"})
        QVERIFY2(text.contains(squeezed(part)), qPrintable(part));
}

// No QApplication is needed, since these tests only start the program as a separate process.
QTEST_GUILESS_MAIN(TestCompareCommand)
#include "test_comparecommand.moc"
