// The files of two runs, one in each file type, opened in LibreOffice Calc
// (soffice, headless) with the import settings the README gives, and saved
// again as UTF-8 CSV: the cells are the directory's values, the same in both
// but for the character code page 932 lacks.
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"

#include "extraction/csvoutput.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QStringList areas{"宮城県"};

// Calc's text import: comma, double quote, the character set (60 is its
// Windows-932, 76 UTF-8; not 932, which it takes for the system's), from line
// 1, quoted fields as text, so postal codes and numbers stay as written.
QString ImportFilter(CsvEncoding encoding)
{
    return QStringLiteral("CSV:44,34,%1,1,,0,true").arg(encoding == CsvEncoding::Utf8 ? 76 : 60);
}

// The same export for both: UTF-8, every text cell quoted.
const QString exportFilter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true");

} // namespace

class TestSpreadsheetEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void calcReadsBothFileTypes();
};

void TestSpreadsheetEndToEnd::calcReadsBothFileTypes()
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        QSKIP("soffice not found (Debian package libreoffice-calc-nogui): the files are not opened in Calc");

    RunFixture run(WithVariantNames(SmallSite(7), areas));
    QMap<CsvEncoding, QString> collected;
    for (const CsvEncoding encoding : {CsvEncoding::CodePage932, CsvEncoding::Utf8}) {
        const QString name = CsvEncodingName(encoding) + ".csv";
        run.setCsvPath(run.folder.filePath(name));
        run.dialogs.fileType = encoding;
        run.choose(0, {0}, 0, areas);
        run.dialogs.answers.enqueue(false); // do not open the file
        run.start();
        QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
        collected[encoding] = run.csvPath();
    }

    const QList<QStringList> expected = run.expectedRows(0, {0}, areas);
    QVERIFY(expected.size() > 2);
    QMap<CsvEncoding, QList<QStringList>> cells;
    for (auto it = collected.cbegin(); it != collected.cend(); ++it) {
        const QString out = run.folder.filePath("calc-" + CsvEncodingName(it.key()));
        QProcess calc;
        calc.setProcessChannelMode(QProcess::MergedChannels);
        calc.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(run.folder.filePath("calc-profile")).toString(),
                             "--headless", "--infilter=" + ImportFilter(it.key()), "--convert-to", exportFilter,
                             "--outdir", out, it.value()});
        QVERIFY(calc.waitForFinished(180000));
        QVERIFY2(calc.exitCode() == 0, calc.readAll().constData());
        QFile saved(QDir(out).filePath(QFileInfo(it.value()).fileName()));
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.fileName()));
        // Calc writes LF and no byte-order mark: read as the program's own lines.
        QByteArray bytes = saved.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY2(bytes.startsWith(CsvLine(CsvHeader(CsvMode::Lawyer)).toUtf8() + "\n"), bytes.left(400).constData());
        bytes.replace("\n", "\r\n");
        cells[it.key()] = ReadCsvRows("\xEF\xBB\xBF" + bytes);
    }
    QCOMPARE(cells[CsvEncoding::Utf8], expected);
    QCOMPARE(cells[CsvEncoding::CodePage932], AsCodePage932Holds(expected));
    QVERIFY(cells[CsvEncoding::Utf8] != cells[CsvEncoding::CodePage932]); // 𠮷 is there, and only in UTF-8
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSpreadsheetEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_spreadsheet_e2e.moc"
