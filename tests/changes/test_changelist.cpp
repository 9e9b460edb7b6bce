// The comparison of two collections on real files: each kind of change,
// both encodings, and every input it must refuse without writing anything.
#include "changes/comparefiles.h"
#include "extraction/textdecoding.h"
#include "extraction/csvoutput.h"
#include "interruptedrecord.h"
#include "run/progressrecords.h"

#include "filebytes.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QString Fixture(const QString &name)
{
    return QStringLiteral(LODORIN_FIXTURES "/") + name;
}

// The change list's lines, decoded by Qt rather than by the program.
QStringList Lines(const QByteArray &bytes)
{
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    QStringDecoder decoder(utf8 ? "UTF-8" : "Shift_JIS");
    QString text = decoder.decode(utf8 ? bytes.mid(3) : bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// The message of a failure, for the test's own report.
QByteArray Why(const CompareResult &result)
{
    const auto *failure = std::get_if<CompareFailure>(&result);
    return failure ? failure->message.toUtf8() : QByteArray();
}

const QString previousOutput = QStringLiteral("an earlier change list\r\n");

} // namespace

class TestChangeList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void kindsOfChange_data();
    void kindsOfChange();
    void encodingsAndLineEnds_data();
    void encodingsAndLineEnds();
    void badInput_data();
    void badInput();
    void sameFileUnderTwoNames_data();
    void sameFileUnderTwoNames();
    void outputAmongInputs_data();
    void outputAmongInputs();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void interruptedRun_data();
    void interruptedRun();
    void repeatedLineIsComparedOnce();
    void readsBackWhatTheWriterWrites();

private:
    QTemporaryDir folder;
    QString output;
};

void TestChangeList::init()
{
    output = folder.filePath(QStringLiteral("changes.csv"));
    QFile::remove(output);
}

void TestChangeList::kindsOfChange_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("expected"); // the change list's bytes, when a fixture holds them
    QTest::addColumn<QList<int>>("counts"); // 新規, 抹消, 変更
    QTest::addColumn<int>("lines");

    // Lawyers: one registered, one gone, one moved (four columns), one of another bar,
    // the rest unchanged though listed in another order; quotes and commas inside values.
    QTest::newRow("lawyers") << "lawyers_earlier.csv" << "lawyers_later.csv" << "changes_lawyers.csv"
                             << QList<int>{1, 1, 2} << 8;
    // Corporations: a branch opened, a new corporation, a branch closed, the main office moved;
    // notification numbers ordered as numbers (0123 before 789).
    QTest::newRow("corporations") << "corporations_earlier.csv" << "corporations_later.csv"
                                  << "changes_corporations.csv" << QList<int>{2, 1, 1} << 7;
    QTest::newRow("everyone new after an empty collection")
        << "header_only.csv" << "lawyers_later.csv" << QString() << QList<int>{5, 0, 0} << 6;
    QTest::newRow("nothing changed") << "lawyers_later.csv" << "lawyers_later_utf8.csv" << QString()
                                     << QList<int>{0, 0, 0} << 1;
    // UTF-8 as Lodorin writes it (byte-order mark, CR LF): a name that differs only in
    // characters code page 932 lacks (𠮟 and 𠮷, both "?" there) is a change, kept exactly.
    QTest::newRow("UTF-8 pair, a change code page 932 could not show")
        << "exact_earlier_utf8.csv" << "exact_later_utf8.csv" << "changes_exact_utf8.csv" << QList<int>{0, 0, 1} << 2;
}

void TestChangeList::kindsOfChange()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QString, expected);
    QFETCH(QList<int>, counts);
    QFETCH(int, lines);

    const CompareResult result = CompareFiles({Fixture(earlier), Fixture(later), output, {}});
    const auto *success = std::get_if<CompareSuccess>(&result);
    QVERIFY2(success, Why(result).constData());
    QCOMPARE((QList<int>{success->added, success->removed, success->changed}), counts);
    QCOMPARE(success->output, QFileInfo(output).absoluteFilePath());
    QVERIFY(success->notes.isEmpty());
    const QByteArray written = FileBytes(output);
    QCOMPARE(Lines(written).size(), lines);
    if (!expected.isEmpty())
        QCOMPARE(written, FileBytes(Fixture(expected)));
}

void TestChangeList::encodingsAndLineEnds_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QString>("expected"); // the same lines as this change list of code page 932 files
    QTest::addColumn<QString>("unmarked"); // the input said to be UTF-8 without a byte-order mark, if any

    // The later file sets the form. A wave dash and a character code page 932
    // lacks (written there as "?") are no change between the two encodings,
    // in a value or in a key (an office name).
    const QString lawyers = QStringLiteral("changes_lawyers.csv");
    QTest::newRow("code page 932, both")
        << "lawyers_earlier.csv" << "lawyers_later.csv" << false << QByteArray("\r\n") << lawyers << QString();
    QTest::newRow("UTF-8 as a spreadsheet saves it, LF")
        << "lawyers_earlier.csv" << "lawyers_later_utf8.csv" << true << QByteArray("\n") << lawyers << QString();
    QTest::newRow("UTF-8 before code page 932")
        << "lawyers_earlier_utf8.csv" << "lawyers_later.csv" << false << QByteArray("\r\n") << lawyers << QString();
    QTest::newRow("UTF-8, both")
        << "lawyers_earlier_utf8.csv" << "lawyers_later_utf8.csv" << true << QByteArray("\n") << lawyers << QString();
    QTest::newRow("corporations, UTF-8 after code page 932")
        << "corporations_earlier.csv" << "corporations_later_utf8.csv" << true << QByteArray("\r\n")
        << "changes_corporations.csv" << QString();
    // Saved again without the mark, as LibreOffice does; the list gets the
    // mark all the same. Unquoted with CR LF, the header's last value must not keep the CR.
    QTest::newRow("UTF-8 without its mark, LF")
        << "lawyers_earlier.csv" << "lawyers_later_nomark.csv" << true << QByteArray("\n") << lawyers
        << "lawyers_later_nomark.csv";
    QTest::newRow("UTF-8 without its mark, CR LF, nothing quoted")
        << "lawyers_earlier.csv" << "lawyers_later_nomark_crlf.csv" << true << QByteArray("\r\n") << lawyers
        << "lawyers_later_nomark_crlf.csv";
    QTest::newRow("UTF-8 without its mark before code page 932")
        << "lawyers_earlier_nomark.csv" << "lawyers_later.csv" << false << QByteArray("\r\n") << lawyers
        << "lawyers_earlier_nomark.csv";
}

void TestChangeList::encodingsAndLineEnds()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(bool, utf8);
    QFETCH(QByteArray, lineEnd);
    QFETCH(QString, expected);
    QFETCH(QString, unmarked);

    const CompareResult result = CompareFiles({Fixture(earlier), Fixture(later), output, {}});
    const auto *success = std::get_if<CompareSuccess>(&result);
    QVERIFY2(success, Why(result).constData());
    QCOMPARE(success->notes, unmarked.isEmpty() ? QStringList()
                                                : QStringList{Fixture(unmarked) + " は BOM のない UTF-8 として読みました。"});
    const QByteArray written = FileBytes(output);
    const QStringList lines = Lines(FileBytes(Fixture(expected)));
    QCOMPARE(written.startsWith("\xEF\xBB\xBF"), utf8);
    QCOMPARE(written.count(lineEnd), lines.size());
    QCOMPARE(written.count('\n'), lines.size());
    QCOMPARE(Lines(written), lines);
}

void TestChangeList::badInput_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("named"); // the file the message names
    QTest::addColumn<QString>("message");

    const QString good = QStringLiteral("lawyers_earlier.csv");
    QTest::newRow("missing") << good << "no_such_file.csv" << "no_such_file.csv" << "が見つかりません。";
    QTest::newRow("a folder") << "." << good << "." << "はフォルダーです。";
    QTest::newRow("another kind of CSV")
        << good << "not_lodorin.csv" << "not_lodorin.csv" << "は Lodorin の CSV ファイルではありません";
    QTest::newRow("empty") << "empty.csv" << good << "empty.csv" << "は Lodorin の CSV ファイルではありません";
    QTest::newRow("a column renamed")
        << good << "header_renamed.csv" << "header_renamed.csv" << "の1行目（見出し行）の11列目が「電話番号」ではなく「電話」です。";
    QTest::newRow("another category")
        << good << "corporations_later.csv" << "corporations_later.csv" << "は弁護士の一覧、";
    QTest::newRow("a line short of values")
        << "damaged_short_line.csv" << good << "damaged_short_line.csv"
        << " の 4行目が壊れています（値が12個あります。見出し行は14列です）。";
    QTest::newRow("a line without its key") << good << "damaged_no_key.csv" << "damaged_no_key.csv"
                                            << " の 3行目が壊れています（登録番号 がありません）。";
    QTest::newRow("text after a closing quote")
        << good << "damaged_after_quote.csv" << "damaged_after_quote.csv"
        << " の 3行目が壊れています（引用符 \" で閉じた値の後に余分な文字があります）。";
    QTest::newRow("cut off inside a quote")
        << "damaged_cut_off.csv" << good << "damaged_cut_off.csv"
        << " の 4行目が壊れています（引用符 \" が閉じられないままファイルが終わっています）。";
    QTest::newRow("bytes of no character") << good << "damaged_bytes.csv" << "damaged_bytes.csv"
                                           << " の 3行目に CP932（Shift_JIS） として読めない文字があります。";
    // Its header is UTF-8, so a later line's code page 932 is named at its line.
    QTest::newRow("bytes of no character, UTF-8 without its mark")
        << good << "damaged_bytes_nomark.csv" << "damaged_bytes_nomark.csv"
        << " の 3行目に UTF-8 として読めない文字があります。";
    QTest::newRow("a column renamed, UTF-8 without its mark")
        << good << "header_renamed_nomark.csv" << "header_renamed_nomark.csv"
        << "の1行目（見出し行）の11列目が「電話番号」ではなく「電話」です。";
    QTest::newRow("one key on lines that differ")
        << "duplicate_keys.csv" << good << "duplicate_keys.csv"
        << " に、登録番号 が同じで内容の違う行が2件あります（登録番号 12345 が 2行目と4行目 など）。";
    QTest::newRow("the same file twice") << good << good << good << "比較する2つのファイルが同じファイルです";
}

// One message naming the file (and line), nothing written, an earlier change
// list left as it was though replacing it was asked for.
void TestChangeList::badInput()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QString, named);
    QFETCH(QString, message);
    {
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(previousOutput.toUtf8());
    }

    const CompareResult result = CompareFiles({Fixture(earlier), Fixture(later), output, {}, true});
    const auto *failure = std::get_if<CompareFailure>(&result);
    QVERIFY(failure);
    QCOMPARE(failure->kind, CompareFailure::Kind::BadInput);
    QVERIFY2(failure->message.contains(Fixture(named) + (message.startsWith(u' ') ? message : QString())),
             qPrintable(failure->message));
    QVERIFY2(failure->message.contains(message), qPrintable(failure->message));
    QCOMPARE(FileBytes(output), previousOutput.toUtf8());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"changes.csv"});
}

void TestChangeList::sameFileUnderTwoNames_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("hard link") << "link";
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("through another folder") << "path";
}

void TestChangeList::sameFileUnderTwoNames()
{
    QFETCH(QString, how);
    const QString file = folder.filePath(QStringLiteral("a.csv"));
    const QString other = folder.filePath(QStringLiteral("b.csv"));
    QFile::remove(file);
    QFile::remove(other);
    QVERIFY(QFile::copy(Fixture(QStringLiteral("lawyers_earlier.csv")), file));
    QString second = other;
    if (how == u"link")
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    else if (how == u"symlink")
        QVERIFY(QFile::link(file, other));
    else
        second = folder.path() + QStringLiteral("/../") + QDir(folder.path()).dirName() + QStringLiteral("/a.csv");

    const CompareResult result = CompareFiles({file, second, output, {}});
    const auto *failure = std::get_if<CompareFailure>(&result);
    QVERIFY(failure);
    QCOMPARE(failure->kind, CompareFailure::Kind::BadInput);
    QVERIFY2(failure->message.contains(QStringLiteral("同じファイルです")), qPrintable(failure->message));
    QVERIFY(!QFile::exists(output));
}

void TestChangeList::outputAmongInputs_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the earlier file") << false << false;
    QTest::newRow("the later file through a link") << true << true;
}

// The change list would replace a file it is made from: refused, the file kept.
void TestChangeList::outputAmongInputs()
{
    QFETCH(bool, later);
    QFETCH(bool, throughLink);
    const QString earlierFile = folder.filePath(QStringLiteral("earlier.csv"));
    const QString laterFile = folder.filePath(QStringLiteral("later.csv"));
    for (const QString &path : {earlierFile, laterFile, output})
        QFile::remove(path);
    QVERIFY(QFile::copy(Fixture(QStringLiteral("lawyers_earlier.csv")), earlierFile));
    QVERIFY(QFile::copy(Fixture(QStringLiteral("lawyers_later.csv")), laterFile));
    const QString target = later ? laterFile : earlierFile;
    if (throughLink)
        QVERIFY(QFile::link(target, output));
    const QByteArray before = FileBytes(target);

    const CompareResult result = CompareFiles({earlierFile, laterFile, throughLink ? output : target, {}});
    const auto *failure = std::get_if<CompareFailure>(&result);
    QVERIFY(failure);
    QCOMPARE(failure->kind, CompareFailure::Kind::OutputIsInput);
    QVERIFY2(failure->message.contains(target), qPrintable(failure->message));
    QCOMPARE(FileBytes(target), before);
}

void TestChangeList::outputThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("sizeLimited"); // else the output's folder is missing
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder that is not there") << false << "ファイルかフォルダーがありません";
    // A limit the system itself enforces refuses the write as a full disk would.
    QTest::newRow("refused part way") << true << "ファイルが大きすぎて書き込めません";
}

// The system's reason in Japanese; nothing left behind, an earlier list kept whole.
void TestChangeList::outputThatCannotBeWritten()
{
    QFETCH(bool, sizeLimited);
    QFETCH(QString, cause);
    const QString path = sizeLimited ? output : folder.filePath(QStringLiteral("no/such/folder/changes.csv"));
    if (sizeLimited) {
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(previousOutput.toUtf8());
    }
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    const CompareRequest request{Fixture(QStringLiteral("lawyers_earlier.csv")),
                                 Fixture(QStringLiteral("lawyers_later.csv")), path, {}, true};
    CompareResult result;
    if (sizeLimited) {
        // Less than the list, more than the earlier one: only the new list is cut short.
        const FileSizeLimit limit(previousOutput.size() + 16);
        result = CompareFiles(request);
    } else {
        result = CompareFiles(request);
    }
    const auto *failure = std::get_if<CompareFailure>(&result);
    QVERIFY(failure);
    QCOMPARE(failure->kind, CompareFailure::Kind::WriteFailed);
    QCOMPARE(failure->message, QStringLiteral("変更一覧を %1 に保存できませんでした（%2）。").arg(path, cause));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    if (sizeLimited)
        QCOMPARE(FileBytes(output), previousOutput.toUtf8());
}

void TestChangeList::interruptedRun_data()
{
    QTest::addColumn<QString>("recorded"); // the file a progress record names
    QTest::addColumn<QString>("message");  // empty: compared
    QTest::newRow("the later file") << "later" << "取得していない情報が「抹消」と出てしまうため";
    QTest::newRow("the earlier file") << "earlier" << "取得していない情報が「新規」と出てしまうため";
    QTest::newRow("another file") << "other" << QString();
}

// The file of a run that is not over yet is refused by name.
void TestChangeList::interruptedRun()
{
    QFETCH(QString, recorded);
    QFETCH(QString, message);
    const QString earlierFile = folder.filePath(QStringLiteral("earlier.csv"));
    const QString laterFile = folder.filePath(QStringLiteral("later.csv"));
    for (const QString &path : {earlierFile, laterFile})
        QFile::remove(path);
    QVERIFY(QFile::copy(Fixture(QStringLiteral("lawyers_earlier.csv")), earlierFile));
    QVERIFY(QFile::copy(Fixture(QStringLiteral("lawyers_later.csv")), laterFile));
    QTemporaryDir config;
    const ProgressRecords records(config.filePath(QStringLiteral("progress")));
    // Interrupted runs of other conditions, in other files.
    for (const QString &area : {QStringLiteral("東京都"), QStringLiteral("大阪府"), QStringLiteral("沖縄県")})
        QVERIFY(RecordInterruptedRun(records, folder.filePath(area + QStringLiteral(".csv")), area));
    const QString recordedFile = recorded == u"later" ? laterFile : recorded == u"earlier" ? earlierFile
                                                                                           : folder.filePath("other.csv");
    QVERIFY(RecordInterruptedRun(records, recordedFile));

    const CompareResult result = CompareFiles({earlierFile, laterFile, output, records});
    if (message.isEmpty()) {
        QVERIFY(std::holds_alternative<CompareSuccess>(result));
        return;
    }
    const auto *failure = std::get_if<CompareFailure>(&result);
    QVERIFY(failure);
    QCOMPARE(failure->kind, CompareFailure::Kind::BadInput);
    QVERIFY2(failure->message.startsWith(recordedFile + QStringLiteral(" は中断した取得のファイルで")),
             qPrintable(failure->message));
    QVERIFY2(failure->message.contains(message), qPrintable(failure->message));
    QVERIFY(!QFile::exists(output));
}

// Lines 2 and 5 are one entry twice, word for word: compared once, and said.
void TestChangeList::repeatedLineIsComparedOnce()
{
    const QString repeated = Fixture(QStringLiteral("repeated_line.csv"));
    const CompareResult result = CompareFiles({repeated, Fixture(QStringLiteral("lawyers_later.csv")), output, {}});
    const auto *success = std::get_if<CompareSuccess>(&result);
    QVERIFY2(success, Why(result).constData());
    QCOMPARE((QList<int>{success->added, success->removed, success->changed}), (QList<int>{3, 1, 1}));
    QCOMPARE(success->notes,
             QStringList{repeated
                         + QStringLiteral(": 同じ内容の行が1行重複していました（登録番号 12345 の 5行目（2行目と同じ） など）。"
                                          "それぞれ最初の行で比較しました。")});
}

// Every character the writer can put into code page 932 reads back as one it writes the same way.
void TestChangeList::readsBackWhatTheWriterWrites()
{
    QString all;
    for (char32_t c = 0x20; c <= 0xFFFF; ++c) {
        if (!QChar::isSurrogate(c))
            all.append(QChar(c));
    }
    const QByteArray written = EncodeCodePage932(all);
    const DecodedText read = DecodeText(written, CsvEncoding::CodePage932);
    QVERIFY(!read.badByte);
    QCOMPARE(read.text.size(), all.size());
    QCOMPARE(EncodeCodePage932(read.text), written);
}

QTEST_GUILESS_MAIN(TestChangeList)
#include "test_changelist.moc"
