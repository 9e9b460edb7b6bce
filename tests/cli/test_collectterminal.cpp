// "lodorin collect" on a terminal: the terminal's encoding, the pages' console
// kept off it, and progress that fits it.
#include "collectprogram.h"
#include "runfixture.h"
#include "sitecsv.h"

#include <QApplication>
#include <QStringDecoder>

#include <clocale>
#include <cwchar>

namespace {

// Columns a terminal gives text, as the C library counts them.
int TerminalColumns(const QString &text)
{
    const std::wstring wide = text.toStdWString();
    return ::wcswidth(wide.c_str(), wide.size());
}

} // namespace

class TestCollectTerminal : public QObject
{
    Q_OBJECT
private slots:
    void eucJpTerminal();
    void pageConsoleStaysOffTheTerminal_data();
    void pageConsoleStaysOffTheTerminal();
    void progressFitsTheTerminal_data();
    void progressFitsTheTerminal();
};

// On a terminal whose locale is EUC-JP, a Japanese value is read in that
// encoding and the line that refuses it comes back in it too.
void TestCollectTerminal::eucJpTerminal()
{
    CollectProgram program(QUrl("http://127.0.0.1:9"));
    const QString locales = program.path("locales");
    QVERIFY(QDir().mkpath(locales));
    if (QProcess::execute("localedef", {"-i", "ja_JP", "-f", "EUC-JP", locales + "/ja_JP.eucJP"}) != 0)
        QSKIP("No EUC-JP locale can be made here.");
    QProcess process;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", program.path(QString()));
    env.insert("XDG_CONFIG_HOME", program.path("config"));
    env.insert("LOCPATH", locales);
    env.insert("LC_ALL", "ja_JP.eucJP");
    process.setProcessEnvironment(env);
    // 弁護士 and 東京都x in EUC-JP, as that terminal sends them.
    process.start("/bin/sh", {"-c", "exec \"$0\" collect --class \"$(printf '\\312\\333\\270\\356\\273\\316')\" "
                                    "--area \"$(printf '\\305\\354\\265\\376\\305\\324x')\" --output out.csv",
                              program.path("lodorin")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 64);
    QStringDecoder eucJp("EUC-JP");
    const QString said = eucJp(process.readAllStandardError());
    QVERIFY2(!eucJp.hasError() && said.startsWith("--area の値「東京都x」は使えません。"), qPrintable(said));
}

void TestCollectTerminal::pageConsoleStaysOffTheTerminal_data()
{
    QTest::addColumn<QString>("loggingRules");
    QTest::addColumn<bool>("pageTextShown");
    QTest::newRow("as it comes") << QString() << false;
    QTest::newRow("page messages asked for") << QStringLiteral("lodorin.page.debug=true") << true;
}

// Detail pages write console messages that would clear the terminal, set its
// title and forge the last line: standard error holds Lodorin's lines, with the
// page's text, when asked for, written out; the run completes.
void TestCollectTerminal::pageConsoleStaysOffTheTerminal()
{
    QFETCH(QString, loggingRules);
    QFETCH(bool, pageTextShown);
    SiteOptions options = SmallSite(7);
    options.consoleNoise = true;
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QProcessEnvironment environment;
    if (!loggingRules.isEmpty())
        environment.insert("QT_LOGGING_RULES", loggingRules);
    const CollectProgram::Result result =
        program.collect({"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")}, environment);
    QCOMPARE(result.exitCode, 0);

    const QString text = QString::fromUtf8(result.errorBytes);
    for (const QChar c : text)
        QVERIFY2(c == u'\n' || (c >= u' ' && (c < u'\x7f' || c >= u'\xa0')),
                 qPrintable(QStringLiteral("U+%1 in standard error").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    for (const QString &line : result.lines)
        QVERIFY2(!line.startsWith(QStringLiteral("完了: 9999行")), qPrintable(line));
    const qsizetype rows = ReadCsvRows(FileBytes(program.path("out.csv"))).size();
    QVERIFY(rows > 2);
    QVERIFY2(result.lines.last().startsWith(QStringLiteral("完了: %1行, ").arg(rows)), qPrintable(result.lines.last()));
    QCOMPARE(text.contains(QStringLiteral("\\x1b[2J")), pageTextShown);
}

void TestCollectTerminal::progressFitsTheTerminal_data()
{
    QTest::addColumn<int>("terminalColumns"); // 0: the terminal does not tell
    QTest::addColumn<QString>("columnsVariable");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("redrawn");
    QTest::addColumn<int>("width");
    const QStringList lawyers{"--lawyers", "--class", "弁護士", "--area", "宮城県"};
    // The longest class name; the imitation site keeps its firms in Tokyo.
    const QStringList firms{"--corporations", "--class", "外国法事務弁護士法人", "--area", "東京都"};
    // $COLUMNS says otherwise where the terminal tells its own width.
    QTest::newRow("80 columns, the longest class") << 80 << "200" << "xterm" << firms << true << 80;
    QTest::newRow("40 columns") << 40 << "200" << "xterm-256color" << lawyers << true << 40;
    QTest::newRow("40 columns, the longest class") << 40 << "200" << "xterm" << firms << true << 40;
    QTest::newRow("size untold: $COLUMNS") << 0 << "40" << "xterm" << lawyers << true << 40;
    QTest::newRow("dumb terminal: plain lines") << 40 << "200" << "dumb" << lawyers << false << 40;
    QTest::newRow("TERM empty: plain lines") << 80 << "200" << "" << firms << false << 80;
}

// In a terminal the run's progress is one line redrawn in place, its time left
// kept, never wider than the terminal; where the terminal cannot redraw, one
// plain line per result page, with no escape sequence. The end line follows on
// a line of its own.
void TestCollectTerminal::progressFitsTheTerminal()
{
    QFETCH(int, terminalColumns);
    QFETCH(QString, columnsVariable);
    QFETCH(QString, term);
    QFETCH(QStringList, arguments);
    QFETCH(bool, redrawn);
    QFETCH(int, width);
    DirectorySite site(SmallSite(7));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    PseudoTerminal terminal(static_cast<unsigned short>(terminalColumns));
    QProcessEnvironment environment;
    environment.insert("COLUMNS", columnsVariable);
    environment.insert("TERM", term);
    const CollectProgram::Result result =
        program.collect(arguments + QStringList{"--output", program.path("out.csv")}, environment, &terminal);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(ReadCsvRows(FileBytes(program.path("out.csv"))).size() > 6); // more than one result page

    const QString text = QString::fromUtf8(result.errorBytes);
    const qsizetype endLine = text.indexOf(QStringLiteral("\n完了: "));
    QVERIFY2(endLine > 0, qPrintable(text));
    QVERIFY(text.indexOf(u'\n', endLine + 1) == text.size() - 1);
    const QStringList lines = text.left(endLine).split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("ページ情報を取得中です。しばらくお待ちください。").left(lines.first().size()));
    if (redrawn) {
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().count(QStringLiteral("\r\x1b[K")) > 2, qPrintable(lines.last()));
    } else {
        QVERIFY(lines.size() > 2);
        QVERIFY(!text.contains(u'\x1b'));
        QVERIFY(!text.contains(u'\r'));
    }
    QStringList shown = QString(lines.join(u'\n')).remove(QStringLiteral("\x1b[K")).split(QRegularExpression("[\r\n]"));
    shown.removeAll(QString());
    for (const QString &line : shown) {
        // Two columns stay free for the ^C the terminal echoes.
        const int columns = TerminalColumns(line);
        QVERIFY2(columns >= 0 && columns <= width - 2, qPrintable(QStringLiteral("%1 columns: %2").arg(columns).arg(line)));
    }
    for (const QString &line : shown.mid(1))
        QVERIFY2(line.contains(QRegularExpression("残り約(\\d+時間)?\\d+分$")), qPrintable(line));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8"); // for wcswidth
    TestCollectTerminal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_collectterminal.moc"
