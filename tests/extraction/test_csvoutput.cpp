/*
 * Tests the CSV output layer: how header and data lines are quoted, how text becomes code page 932
 * or UTF-8 bytes, how default file names and the .csv extension are formed, and how CsvFile opens,
 * writes, digests, continues and closes a file on disk. Each slot with a matching _data slot runs
 * once per row added there, and QFETCH takes that row's columns. The CsvFile tests follow the
 * order open, writeRow, close. A continuation also needs the size, identity and digest taken
 * before close. The failure cases check both the reported result and that the disk was left as it
 * was.
 */
#include "extraction/csvoutput.h"
#include "filesizelimit.h"
#include "smallfilesystem.h"

#include "filebytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>


namespace {

// QVERIFY and QCOMPARE here return only from this helper on failure. The test is then marked
// failed, but the calling slot carries on with a file that may be missing or short.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The header lines are written out literally rather than built from CsvHeader, so headerLine
// checks the real output against fixed text. There are 14 lawyer columns and 11 corporation
// columns, matching the counts in headerLine_data.
const QString LawyerHeaderLine = QStringLiteral(
    "\"登録番号\",\"会員区分\",\"弁護士会\",\"氏名かな\",\"氏名\",\"性別\",\"原資格国の国名\",\"事務所名\","
    "\"郵便番号\",\"住所\",\"電話番号\",\"FAX番号\",\"更新日\",\"詳細ページURL\"");
const QString CorporationHeaderLine = QStringLiteral(
    "\"届出番号\",\"法人名\",\"法人種類\",\"法人の弁護士会\",\"事務所区分\",\"事務所名\",\"郵便番号\",\"住所\","
    "\"電話番号\",\"FAX番号\",\"詳細ページURL\"");

} // namespace

// Most slots come in pairs, where the _data slot supplies rows and the plain slot fetches one row
// and checks one function. The slots from openReplacesOldFile on run once each.
class TestCsvOutput : public QObject
{
    Q_OBJECT

private slots:
    void headerLine_data();
    void headerLine();
    void csvLine_data();
    void csvLine();
    void encode_data();
    void encode();
    void encodings_data();
    void encodings();
    void writeCsvLine_data();
    void writeCsvLine();
    void defaultFileName_data();
    void defaultFileName();
    void completeExtension_data();
    void completeExtension();
    void openWritesHeader_data();
    void openWritesHeader();
    void digestCoversTheBytesOnDisk_data();
    void digestCoversTheBytesOnDisk();
    void continueKeepsTheEncoding_data();
    void continueKeepsTheEncoding();
    void openReplacesOldFile();
    void rowOnDiskBeforeClose();
    void openCreateFailed_data();
    void openCreateFailed();
    void openDeleteFailed();
    void writeRowRefused();
    void fullDisk();
    void closeTwice();
};

void TestCsvOutput::headerLine_data()
{
    QTest::addColumn<CsvMode>("mode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("columns");

    QTest::newRow("lawyer") << CsvMode::Lawyer << LawyerHeaderLine << 14;
    QTest::newRow("corporation") << CsvMode::Corporation << CorporationHeaderLine << 11;
}

// CsvHeader gives the column names and CsvLine joins them with each quoted. Checking the count as
// well as the text catches a column lost inside an otherwise plausible line.
void TestCsvOutput::headerLine()
{
    QFETCH(CsvMode, mode);
    QFETCH(QString, line);
    QFETCH(int, columns);

    QCOMPARE(CsvHeader(mode).size(), columns);
    QCOMPARE(CsvLine(CsvHeader(mode)), line);
}

// Every value is wrapped in double quotes, inner quotes are doubled, and an empty list gives an
// empty line. A leading =, @, tab or carriage return, or a sign followed by a letter, gets an
// apostrophe inside the quotes. A sign followed by a number stays as written unless more formula
// follows. So -1 and -12.5 are kept, while -1+1+cmd… and +1+SUM(A1) are prefixed.
void TestCsvOutput::csvLine_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("line");

    QTest::newRow("empty value between") << QStringList{"A", "", "B"} << "\"A\",\"\",\"B\"";
    QTest::newRow("first value empty") << QStringList{"", "B"} << "\"\",\"B\"";
    QTest::newRow("quote doubled") << QStringList{"a\"b", "\""} << "\"a\"\"b\",\"\"\"\"";
    QTest::newRow("comma kept") << QStringList{"1,2"} << "\"1,2\"";
    QTest::newRow("percent kept") << QStringList{"100%"} << "\"100%\"";
    QTest::newRow("no values") << QStringList{} << "";
    // What a spreadsheet would run as a formula is kept as text.
    QTest::newRow("formula") << QStringList{"=HYPERLINK(\"x\")"} << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("at sign") << QStringList{"@SUM(A1)"} << "\"'@SUM(A1)\"";
    QTest::newRow("plus, then a letter") << QStringList{"+cmd"} << "\"'+cmd\"";
    QTest::newRow("minus, then a letter") << QStringList{"-x"} << "\"'-x\"";
    QTest::newRow("telephone with plus") << QStringList{"+81 3 1234 5678", "+81-3"} << "\"+81 3 1234 5678\",\"+81-3\"";
    QTest::newRow("minus and digit, lone sign") << QStringList{"-1", "+", "-"} << "\"-1\",\"+\",\"-\"";
    QTest::newRow("equals inside") << QStringList{"a=b"} << "\"a=b\"";
    QTest::newRow("minus, a digit, then a command") << QStringList{"-1+1+cmd|' /C calc'!A0"}
                                                    << "\"'-1+1+cmd|' /C calc'!A0\"";
    QTest::newRow("plus, a digit, then a function") << QStringList{"+1+SUM(A1)"} << "\"'+1+SUM(A1)\"";
    QTest::newRow("tab or carriage return first") << QStringList{"\t=1", "\r=1"} << "\"'\t=1\",\"'\r=1\"";
    QTest::newRow("numbers and telephone numbers as written")
        << QStringList{"-12.5", "+1 (555) 010-0199", "03-1234-5678"} << "\"-12.5\",\"+1 (555) 010-0199\",\"03-1234-5678\"";
}

// Compares the whole line, so a wrong separator, missing quote or misplaced apostrophe all fail
// here.
void TestCsvOutput::csvLine()
{
    QFETCH(QStringList, values);
    QFETCH(QString, line);

    QCOMPARE(CsvLine(values), line);
}

// Expected EncodeCodePage932 bytes for single characters and edge cases. A character with no code
// page 932 form becomes one '?'. A surrogate pair counts as one character, so each emoji gives one
// '?', and a lone or trailing surrogate also gives one. A no-break space becomes a plain space,
// and the wave dash and fullwidth tilde give the same bytes. Empty text gives empty bytes.
void TestCsvOutput::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << "\"A\",\"1\"" << QByteArray("\"A\",\"1\"");
    QTest::newRow("kanji") << "弁護士" << QByteArray::fromHex("95d98cec8e6d");
    QTest::newRow("half-width katakana") << "ｱ" << QByteArray::fromHex("b1");
    QTest::newRow("IBM code of taka") << "髙" << QByteArray::fromHex("fbfc");
    QTest::newRow("IBM code of small roman one") << "ⅰ" << QByteArray::fromHex("fa40");
    QTest::newRow("circled one") << "①" << QByteArray::fromHex("8740");
    QTest::newRow("roman one") << "Ⅰ" << QByteArray::fromHex("8754");
    QTest::newRow("saki") << "﨑" << QByteArray::fromHex("fab1");
    QTest::newRow("fullwidth tilde") << "～" << QByteArray::fromHex("8160");
    QTest::newRow("wave dash") << "〜" << QByteArray::fromHex("8160");
    QTest::newRow("double vertical line") << "‖" << QByteArray::fromHex("8161");
    QTest::newRow("minus sign") << "−" << QByteArray::fromHex("817c");
    QTest::newRow("em dash") << "—" << QByteArray::fromHex("815c");
    QTest::newRow("cent pound not") << "¢£¬" << QByteArray::fromHex("8191819281ca");
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << QByteArray("a b");
    QTest::newRow("emoji") << QStringLiteral("東\U0001F600京") << QByteArray::fromHex("938c3f8b9e");
    QTest::newRow("two emoji") << QStringLiteral("\U0001F600\U0001F600") << QByteArray("??");
    QTest::newRow("hangul") << "한" << QByteArray("?");
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + "a" << QByteArray("?a");
    QTest::newRow("lone low surrogate") << "a" + QString(QChar(0xDC00)) << QByteArray("a?");
    QTest::newRow("high surrogate at end") << "東" + QString(QChar(0xD83D)) << QByteArray::fromHex("938c3f");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestCsvOutput::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    // The hex forms, with spaces between bytes, are compared so that a failure shows which byte
    // differs rather than unreadable raw bytes.
    QCOMPARE(EncodeCodePage932(text).toHex(' '), bytes.toHex(' '));
}

// Each encoding has one lowercase name and is found by that name in any letter case. Near names
// such as utf8, an empty name, or one with a trailing space give std::nullopt. Only UTF-8 has a
// byte-order mark; code page 932 has an empty one.
void TestCsvOutput::encodings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<CsvEncoding>("encoding");
    QTest::addColumn<QByteArray>("byteOrderMark");

    QTest::newRow("cp932") << "cp932" << CsvEncoding::CodePage932 << QByteArray();
    QTest::newRow("utf-8") << "utf-8" << CsvEncoding::Utf8 << QByteArray("\xEF\xBB\xBF");
}

void TestCsvOutput::encodings()
{
    QFETCH(QString, name);
    QFETCH(CsvEncoding, encoding);
    QFETCH(QByteArray, byteOrderMark);

    QCOMPARE(CsvEncodingName(encoding), name);
    QCOMPARE(CsvEncodingNamed(name), encoding);
    QCOMPARE(CsvEncodingNamed(name.toUpper()), encoding);
    QCOMPARE(CsvByteOrderMark(encoding), byteOrderMark);
    for (const QString &other : {"utf8", "shift_jis", "", "utf-8 "})
        QCOMPARE(CsvEncodingNamed(other), std::nullopt);
}

// CsvLineBytes is CsvLine encoded in the chosen encoding and ended with CRLF. The last row shows
// that UTF-8 output still doubles quotes and prefixes a leading = exactly as the code page 932
// output does.
void TestCsvOutput::writeCsvLine_data()
{
    QTest::addColumn<CsvEncoding>("encoding");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("bytes");

    // 髙 has an IBM code in code page 932; 𠮷 (outside the BMP) and 한 have none; 〜 has a look-alike.
    QTest::newRow("cp932") << CsvEncoding::CodePage932 << QStringList{"髙橋", "", "a"}
                           << QByteArray("\"\xfb\xfc\x8b\xb4\",\"\",\"a\"\r\n");
    QTest::newRow("cp932, characters it lacks") << CsvEncoding::CodePage932 << QStringList{"𠮷田", "한", "〜"}
                                                << QByteArray("\"?\x93\x63\",\"?\",\"\x81\x60\"\r\n");
    QTest::newRow("utf-8") << CsvEncoding::Utf8 << QStringList{"髙橋", "", "a"}
                           << QByteArray("\"\xe9\xab\x99\xe6\xa9\x8b\",\"\",\"a\"\r\n");
    QTest::newRow("utf-8, every character exact") << CsvEncoding::Utf8 << QStringList{"𠮷田", "한", "〜"}
                                                  << QByteArray("\"\xf0\xa0\xae\xb7\xe7\x94\xb0\",\"\xed\x95\x9c\","
                                                                "\"\xe3\x80\x9c\"\r\n");
    QTest::newRow("utf-8, quoted as code page 932")
        << CsvEncoding::Utf8 << QStringList{"a\"b", "=1"} << QByteArray("\"a\"\"b\",\"'=1\"\r\n");
}

void TestCsvOutput::writeCsvLine()
{
    QFETCH(CsvEncoding, encoding);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, bytes);

    QCOMPARE(CsvLineBytes(values, encoding).toHex(' '), bytes.toHex(' '));
}

// The area text is trimmed, so " 大阪府\t" gives 大阪府, and it is joined to the list name with an
// underscore. An empty area gives the list name alone.
void TestCsvOutput::defaultFileName_data()
{
    QTest::addColumn<CsvMode>("mode");
    QTest::addColumn<QString>("areaItemText");
    QTest::addColumn<QString>("name");

    QTest::newRow("lawyer, all prefectures") << CsvMode::Lawyer << "" << "弁護士リスト.csv";
    QTest::newRow("corporation, all prefectures") << CsvMode::Corporation << "" << "弁護士法人リスト.csv";
    QTest::newRow("lawyer, Tokyo") << CsvMode::Lawyer << "東京都" << "東京都_弁護士リスト.csv";
    QTest::newRow("corporation, trimmed") << CsvMode::Corporation << " 大阪府\t" << "大阪府_弁護士法人リスト.csv";
}

void TestCsvOutput::defaultFileName()
{
    QFETCH(CsvMode, mode);
    QFETCH(QString, areaItemText);
    QFETCH(QString, name);

    QCOMPARE(DefaultCsvFileName(mode, areaItemText), name);
}

// .csv is appended unless the file name already ends in .csv in any letter case. Only the final
// extension counts: list.csv.txt and list.csvx both gain .csv, and a folder named a.csv does not
// stop list from gaining one.
void TestCsvOutput::completeExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("completed");

    QTest::newRow("no extension") << "/home/a/list" << "/home/a/list.csv";
    QTest::newRow("other extension") << "/home/a/list.txt" << "/home/a/list.txt.csv";
    QTest::newRow("csv") << "/home/a/list.csv" << "/home/a/list.csv";
    QTest::newRow("capitals") << "/home/a/list.CSV" << "/home/a/list.CSV";
    QTest::newRow("mixed case") << "/home/a/list.Csv" << "/home/a/list.Csv";
    QTest::newRow("csv only inside") << "/home/a/list.csv.txt" << "/home/a/list.csv.txt.csv";
    QTest::newRow("longer extension") << "/home/a/list.csvx" << "/home/a/list.csvx.csv";
    QTest::newRow("folder named csv") << "/home/a.csv/list" << "/home/a.csv/list.csv";
}

void TestCsvOutput::completeExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, completed);

    QCOMPARE(CompleteCsvExtension(path), completed);
}

// A freshly opened file holds the byte-order mark (UTF-8 only), then the header line and CRLF. The
// expected bytes are built with the same encoders the other tests check.
void TestCsvOutput::openWritesHeader_data()
{
    QTest::addColumn<CsvMode>("mode");
    QTest::addColumn<CsvEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("lawyer") << CsvMode::Lawyer << CsvEncoding::CodePage932
                            << EncodeCodePage932(LawyerHeaderLine) + "\r\n";
    QTest::newRow("corporation") << CsvMode::Corporation << CsvEncoding::CodePage932
                                 << EncodeCodePage932(CorporationHeaderLine) + "\r\n";
    QTest::newRow("lawyer, UTF-8 after its byte-order mark")
        << CsvMode::Lawyer << CsvEncoding::Utf8 << "\xEF\xBB\xBF" + LawyerHeaderLine.toUtf8() + "\r\n";
    QTest::newRow("corporation, UTF-8 after its byte-order mark")
        << CsvMode::Corporation << CsvEncoding::Utf8 << "\xEF\xBB\xBF" + CorporationHeaderLine.toUtf8() + "\r\n";
}

void TestCsvOutput::openWritesHeader()
{
    QFETCH(CsvMode, mode);
    QFETCH(CsvEncoding, encoding);
    QFETCH(QByteArray, bytes);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("リスト.csv"));
    CsvFile csv;
    // size() must already count the header and any byte-order mark with no rows written, since the
    // later digest and continuation checks rely on it matching the file length.
    QCOMPARE(csv.open(path, mode, encoding), CsvFile::OpenResult::Opened);
    QVERIFY(csv.isOpen());
    QCOMPARE(csv.rows(), 0);
    QCOMPARE(csv.size(), bytes.size());
    QVERIFY(csv.close());
    QVERIFY(!csv.isOpen());
    QCOMPARE(FileBytes(path), bytes);
}

void TestCsvOutput::digestCoversTheBytesOnDisk_data()
{
    QTest::addColumn<CsvEncoding>("encoding");
    QTest::newRow("cp932") << CsvEncoding::CodePage932;
    QTest::newRow("utf-8") << CsvEncoding::Utf8;
}

// The digest and the length a run records are of the file as it lies on
// disk, a byte-order mark included, so a continuation can prove it.
void TestCsvOutput::digestCoversTheBytesOnDisk()
{
    QFETCH(CsvEncoding, encoding);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    CsvFile csv;
    QCOMPARE(csv.open(path, CsvMode::Lawyer, encoding), CsvFile::OpenResult::Opened);
    // The row mixes a character outside the BMP with one that has an IBM code, so the bytes differ
    // between the two encodings. size() and the SHA-256 digest must still match what was read back
    // from disk in each case.
    QVERIFY(csv.writeRow({"𠮷田　一郎", "髙橋"}));
    const QByteArray onDisk = FileBytes(path);
    QCOMPARE(csv.size(), onDisk.size());
    QCOMPARE(csv.digest(), QCryptographicHash::hash(onDisk, QCryptographicHash::Sha256));
    QCOMPARE(csv.rows(), 1);
    QVERIFY(csv.close());
}

void TestCsvOutput::continueKeepsTheEncoding_data()
{
    QTest::addColumn<CsvEncoding>("written");
    QTest::addColumn<CsvEncoding>("continued");
    QTest::addColumn<CsvFile::ContinueResult>("result");

    QTest::newRow("cp932") << CsvEncoding::CodePage932 << CsvEncoding::CodePage932 << CsvFile::ContinueResult::Continued;
    QTest::newRow("utf-8") << CsvEncoding::Utf8 << CsvEncoding::Utf8 << CsvFile::ContinueResult::Continued;
    QTest::newRow("utf-8 file, cp932 asked") << CsvEncoding::Utf8 << CsvEncoding::CodePage932
                                             << CsvFile::ContinueResult::Changed;
    QTest::newRow("cp932 file, utf-8 asked") << CsvEncoding::CodePage932 << CsvEncoding::Utf8
                                             << CsvFile::ContinueResult::Changed;
}

// A continued file goes on in its own encoding and ends as one written at a
// stretch; asked to go on in the other, it is left exactly as it was.
void TestCsvOutput::continueKeepsTheEncoding()
{
    QFETCH(CsvEncoding, written);
    QFETCH(CsvEncoding, continued);
    QFETCH(CsvFile::ContinueResult, result);
    QTemporaryDir folder;
    // whole.csv is the reference file written in one go. list.csv gets the same first two rows,
    // then a third that the continuation must drop, then the last row after continuing.
    const QString whole = folder.filePath(QStringLiteral("whole.csv"));
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    CsvFile csv;
    QCOMPARE(csv.open(whole, CsvMode::Lawyer, written), CsvFile::OpenResult::Opened);
    for (const QString &name : {"𠮷田", "髙橋", "〜"})
        QVERIFY(csv.writeRow({name}));
    QVERIFY(csv.close());

    QCOMPARE(csv.open(path, CsvMode::Lawyer, written), CsvFile::OpenResult::Opened);
    QVERIFY(csv.writeRow({"𠮷田"}));
    QVERIFY(csv.writeRow({"髙橋"}));
    // kept is the length after two rows. length, digest and identity describe the file as it was
    // left with the third row. openToContinue gets both, and the final comparison with whole.csv
    // shows that the bytes after kept are removed.
    const qint64 kept = csv.size();
    QVERIFY(csv.writeRow({"a line the interruption lost"}));
    const qint64 length = csv.size();
    const QByteArray digest = csv.digest();
    const FileIdentity identity = csv.identity();
    QVERIFY(csv.close());
    const QByteArray left = FileBytes(path);

    // When the asked encoding differs from the file's, the result is Changed, the file stays
    // closed, and its bytes match left exactly.
    QCOMPARE(csv.openToContinue(path, length, identity, digest, kept, continued), result);
    if (result != CsvFile::ContinueResult::Continued) {
        QVERIFY(!csv.isOpen());
        QCOMPARE(FileBytes(path), left);
        return;
    }
    // rows() counts only the rows up to kept, here 2, not the dropped third.
    QCOMPARE(csv.rows(), 2);
    QVERIFY(csv.writeRow({"〜"}));
    // The digest after the continued write covers the whole file, including the bytes written
    // before the interruption, not only the new row.
    QCOMPARE(csv.digest(), QCryptographicHash::hash(FileBytes(path), QCryptographicHash::Sha256));
    QVERIFY(csv.close());
    QCOMPARE(FileBytes(path), FileBytes(whole));
}

void TestCsvOutput::openReplacesOldFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    // 5000 bytes of 'x' are far longer than the new content, so any old bytes kept past the new
    // end would show in the final comparison.
    WriteFile(path, QByteArray(5000, 'x'));

    CsvFile csv;
    QCOMPARE(csv.open(path, CsvMode::Corporation), CsvFile::OpenResult::Opened);
    QVERIFY(csv.writeRow({"1", "2"}));
    QVERIFY(csv.close());
    // open without an encoding writes code page 932: no byte-order mark and a header encoded by
    // EncodeCodePage932.
    QCOMPARE(FileBytes(path), EncodeCodePage932(CorporationHeaderLine) + "\r\n\"1\",\"2\"\r\n");
}

void TestCsvOutput::rowOnDiskBeforeClose()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    CsvFile csv;
    QCOMPARE(csv.open(path, CsvMode::Lawyer), CsvFile::OpenResult::Opened);
    // Both characters have IBM codes in code page 932, so the bytes on disk show the row in that
    // encoding.
    QVERIFY(csv.writeRow({"髙", "ⅰ"}));
    // Another reader sees the row while the file is still open.
    QVERIFY(FileBytes(path).endsWith("\r\n\"\xfb\xfc\",\"\xfa\x40\"\r\n"));
    QVERIFY(csv.close());
}

void TestCsvOutput::openCreateFailed_data()
{
    QTest::addColumn<QString>("relativePath");

    // Neither path can be created: one has a regular file where its folder should be, the other a
    // folder that does not exist.
    QTest::newRow("parent is a regular file") << "plain.txt/list.csv";
    QTest::newRow("parent missing") << "missing/list.csv";
}

void TestCsvOutput::openCreateFailed()
{
    QFETCH(QString, relativePath);

    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("plain.txt")), "keep");
    CsvFile csv;
    // A failed create leaves the CsvFile closed and writeRow refused. The folder must still hold
    // only plain.txt with its content unchanged.
    QCOMPARE(csv.open(folder.filePath(relativePath), CsvMode::Lawyer), CsvFile::OpenResult::CreateFailed);
    QVERIFY(!csv.isOpen());
    QVERIFY(!csv.writeRow({"a"}));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain.txt"});
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("plain.txt"))), QByteArray("keep"));
}

void TestCsvOutput::openDeleteFailed()
{
    // A folder standing at the path cannot be deleted as a file, whoever runs the test.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    QVERIFY(QDir().mkdir(path));
    CsvFile csv;
    // The entry already at the path is a directory, so open reports DeleteFailed, stays closed,
    // and leaves the directory in place.
    QCOMPARE(csv.open(path, CsvMode::Lawyer), CsvFile::OpenResult::DeleteFailed);
    QVERIFY(!csv.isOpen());
    QVERIFY(QFileInfo(path).isDir());
}

void TestCsvOutput::writeRowRefused()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    CsvFile csv;
    QCOMPARE(csv.open(path, CsvMode::Lawyer), CsvFile::OpenResult::Opened);
    QVERIFY(csv.writeRow({"1"}));
    {
        // The limit is 4 bytes past the file's current length, and the long row with its quotes
        // and CRLF needs more than that. The scope ends the limit before close.
        const FileSizeLimit limit(QFileInfo(path).size() + 4);
        QVERIFY(!csv.writeRow({"a long value that does not fit"}));
        QCOMPARE(csv.errorString(), "ファイルが大きすぎて書き込めません");
    }
    csv.close();
    // The line that did not fit leaves nothing of itself behind.
    QCOMPARE(FileBytes(path), EncodeCodePage932(LawyerHeaderLine) + "\r\n\"1\"\r\n");
}

// A disk that fills up midway: the cause in the user's words, and the file
// keeps its whole lines only.
void TestCsvOutput::fullDisk()
{
    // A 4k file system fills after a few rows. The test is skipped, not failed, when it cannot be
    // mounted.
    const SmallFileSystem disk(QStringLiteral("size=4k"));
    if (!disk.mounted())
        QSKIP("Mounting a small file system needs root.");
    const QString path = disk.path(QStringLiteral("list.csv"));
    CsvFile csv;
    QCOMPARE(csv.open(path, CsvMode::Lawyer), CsvFile::OpenResult::Opened);
    int rows = 0;
    // Rows are written until the first refusal, with 1000 as a bound in case the disk never fills.
    // Requiring 0 < rows < 1000 proves that both some rows fitted and a refusal came.
    while (rows < 1000 && csv.writeRow({QString::number(rows), QStringLiteral("弁護士の名前")}))
        ++rows;
    QVERIFY(rows > 0 && rows < 1000);
    QCOMPARE(csv.errorString(), QStringLiteral("ディスクの空きがありません"));
    QByteArray expected = EncodeCodePage932(LawyerHeaderLine) + "\r\n";
    for (int row = 0; row < rows; ++row)
        expected += "\"" + QByteArray::number(row) + "\"," + EncodeCodePage932(QStringLiteral("\"弁護士の名前\"")) + "\r\n";
    QCOMPARE(FileBytes(path), expected);
}

void TestCsvOutput::closeTwice()
{
    QTemporaryDir folder;
    CsvFile csv;
    // close on a CsvFile that was never opened returns true.
    QVERIFY(csv.close());
    QCOMPARE(csv.open(folder.filePath(QStringLiteral("list.csv")), CsvMode::Lawyer), CsvFile::OpenResult::Opened);
    QVERIFY(csv.close());
    // A second close also succeeds, and writeRow after close is refused rather than reopening the
    // file.
    QVERIFY(csv.close());
    QVERIFY(!csv.writeRow({"a"}));
}

QTEST_GUILESS_MAIN(TestCsvOutput)
#include "test_csvoutput.moc"
