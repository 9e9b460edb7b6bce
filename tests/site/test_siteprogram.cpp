/*
 * Runs the site program as its own process with command-line switches and checks over HTTP that
 * each switch has its effect. start launches the process and takes the origin from its first
 * output line. Each test then fetches one address, compares the status, looks for a marker in the
 * header lines or the body, and ends the process with terminate. Expected values are computed
 * in-process from SiteData::generate with the same counts, assuming the program generates the same
 * data. When no --seed is given, the rows assume the program's data matches seed 1. A final test
 * checks that an unaccepted busy status makes the program exit with code 1.
 */
#include "sitedata.h"
#include "sitefetch.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The program lodorin-directory-site, run as the demo runs it.
class TestSiteProgram : public QObject
{
    Q_OBJECT

private:
    // Starts the program and reads the origin off its first output line.
    static QUrl start(QProcess &program, const QStringList &arguments)
    {
        // The program's path comes from the SITE_PROGRAM macro.
        program.start(QStringLiteral(SITE_PROGRAM), arguments);
        // An empty, invalid QUrl tells the caller the program did not start.
        if (!program.waitForStarted())
            return {};
        // Waits up to 10 s for each chunk of output until a whole line is there. If no line
        // arrives, readLine returns nothing and the result is an empty URL.
        while (!program.canReadLine() && program.waitForReadyRead(10000)) {
        }
        return QUrl(QString::fromUtf8(program.readLine()).trimmed());
    }

private slots:
    void servesWithItsOptionsAndStopsCleanly()
    {
        QProcess program;
        // Port 0 leaves the choice of port to the program. The small counts and five to a page
        // keep the first page short.
        const QUrl origin = start(program, {"--port", "0", "--seed", "7", "--lawyers", "60", "--corporations", "5", "--per-page", "5"});
        // The origin must be the loopback address with a numeric port.
        QVERIFY(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+$")).match(origin.toString()).hasMatch());

        QNetworkAccessManager network;
        const QString path = QStringLiteral("/general_search/result?kubun%5B%5D=0&address=");
        const Fetched list = fetch(network, QUrl(origin.toString() + path));
        QCOMPARE(list.status, 200);
        const int hits = int(SiteData::generate(7, 60, 5).search(0, 0, QString(), QString(), QString()).size());
        QVERIFY(list.body.contains(QStringLiteral("全%1件中").arg(hits)));
        // Five occurrences match --per-page 5 on the first page.
        QCOMPARE(list.body.count(QStringLiteral("class=\"fontExLaw")), 5);

        // A normal exit with code 0 on terminate means the program handles the signal and shuts
        // down.
        program.terminate(); // SIGTERM
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // The program writes each requested path to stderr.
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(path));
    }

    void faultSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("marker"); // in the answer's header lines or its page; empty: no answer at all
        QTest::newRow("failing detail") << QStringList{"--failing-detail", "L00002"} << "/general_search/detail/L00002?kubun=0" << 500 << "エラー";
        // Status 0 means no HTTP answer came within fetch's 2000 ms limit.
        QTest::newRow("hanging detail") << QStringList{"--hanging-detail", "L00002"} << "/general_search/detail/L00002?kubun=0" << 0 << "";
        QTest::newRow("dropped detail") << QStringList{"--dropped-detail", "L00002"} << "/general_search/detail/L00002?kubun=0" << 0 << "";
        QTest::newRow("challenge first") << QStringList{"--challenge-first", "1"} << "/general_search" << 200 << "g-recaptcha";
        QTest::newRow("challenge until cookie") << QStringList{"--challenge-until-cookie"} << "/general_search" << 200 << "g-recaptcha";
        QTest::newRow("form without field") << QStringList{"--form-without-field"} << "/general_search" << 200 << "input inputWide";
        QTest::newRow("refuse at once") << QStringList{"--refuse-after", "0"} << "/general_search" << 0 << "";
        QTest::newRow("delay") << QStringList{"--delay-ms", "20"} << "/general_search" << 200 << "input inputL";
        QTest::newRow("foreign origin") << QStringList{"--foreign-origin", "http://127.0.0.1:9"}
                                        << "/general_search/detail/L00002?kubun=0" << 200
                                        << "<iframe src=\"http://127.0.0.1:9/frame\"";
        QTest::newRow("hostile origin") << QStringList{"--hostile-origin", "http://127.0.0.2:9"}
                                        << "/general_search/detail/L00002?kubun=0" << 200
                                        << "'turn:127.0.0.2:9?transport=tcp'";
        QTest::newRow("hostile origin's worker") << QStringList{"--hostile-origin", "http://127.0.0.2:9"}
                                                 << "/hostile-sw.js" << 200 << "fetch('http://127.0.0.2:9/worker')";
        // Expected ids and numbers come from seed 1 with the same 20 lawyers and 3 corporations
        // passed at start.
        const SiteData data = SiteData::generate(1, 20, 3);
        QTest::newRow("detail redirect") << QStringList{"--detail-redirect", "L00002:L00003"}
                                         << "/general_search/detail/L00002?kubun=0" << 200
                                         << "<td>" + data.lawyer("L00003")->number + "</td>";
        QTest::newRow("detail script move") << QStringList{"--detail-script-move", "L00002:L00003"}
                                            << "/general_search/detail/L00002?kubun=0" << 200
                                            << "/general_search/detail/L00003?kubun=" + QString::number(data.classIndex(0, "L00003"));
        QTest::newRow("repeated entries") << QStringList{"--repeat-entries-on-page", "2", "--per-page", "5"}
                                          << "/general_search/result?kubun%5B%5D=0&address=&page=2" << 200 << "&amp;from=list2";
        const QStringList all = data.search(0, 0, QString(), QString(), QString());
        // The arriving entry all[0] stays hidden until one detail fetch, and nothing is fetched
        // here, so the first list shows one fewer than the full total.
        QTest::newRow("list moving") << QStringList{"--list-moves-after", "1", "--arriving-entry", all[0], "--leaving-entry", all[1]}
                                     << "/general_search/result?kubun%5B%5D=0&address=" << 200
                                     << QStringLiteral("全%1件中").arg(all.size() - 1);
        QTest::newRow("console noise") << QStringList{"--console-noise"} << "/general_search/detail/L00002?kubun=0"
                                       << 200 << "console.error('\\x1b[2J";
        QTest::newRow("asset pages") << QStringList{"--asset-pages"} << "/general_search" << 200
                                     << "<link rel=\"stylesheet\" href=\"/assets/site.css\">";
        const QString busy = QStringLiteral("ただいま混み合っています");
        QTest::newRow("busy detail") << QStringList{"--busy-detail", "L00002"} << "/general_search/detail/L00002?kubun=0" << 503 << busy;
        QTest::newRow("busy status") << QStringList{"--busy-detail", "L00002", "--busy-status", "429"}
                                     << "/general_search/detail/L00002?kubun=0" << 429 << busy;
        QTest::newRow("busy retry after") << QStringList{"--busy-detail", "L00002", "--busy-retry-after", "6"}
                                          << "/general_search/detail/L00002?kubun=0" << 503 << "Retry-After: 6\n";
        QTest::newRow("busy times") << QStringList{"--busy-detail", "L00002", "--busy-times", "0"}
                                    << "/general_search/detail/L00002?kubun=0" << 200 << "<td>" + data.lawyer("L00002")->number + "</td>";
        QTest::newRow("busy all details") << QStringList{"--busy-all-details"} << "/general_search/detail/L00003?kubun=0" << 503 << busy;
        QTest::newRow("chatty detail") << QStringList{"--chatty-detail", "L00002"} << "/general_search/detail/L00002?kubun=0" << 200
                                       << "var fetches = 30, frameLoads = 20;";
    }
    void faultSwitches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, marker);
        QProcess program;
        // These counts come before the row's switches, so a row can add further options after
        // them, such as --per-page.
        const QUrl origin = start(program, QStringList{"--lawyers", "20", "--corporations", "3"} + arguments);
        QVERIFY(origin.isValid());
        QNetworkAccessManager network;
        // The 2000 ms limit keeps the hanging and dropping rows short.
        const Fetched page = fetch(network, QUrl(origin.toString() + path), 2000);
        QCOMPARE(page.status, status);
        QString received;
        // Header lines are rebuilt as "name: value" lines, so a marker can match a header, as in
        // "Retry-After: 6\n".
        for (const auto &[name, value] : page.headers)
            received += QString::fromUtf8(name + ": " + value + '\n');
        if (!marker.isEmpty())
            QVERIFY((received + page.body).contains(marker));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    void refusesOtherBusyStatus()
    {
        QProcess program;
        // Only the switch is given, with an unaccepted status; the program is expected to exit at
        // once with code 1 and name the switch on stderr.
        program.start(QStringLiteral(SITE_PROGRAM), {"--busy-status", "500"});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(QStringLiteral("--busy-status")));
    }
};

QTEST_GUILESS_MAIN(TestSiteProgram)
#include "test_siteprogram.moc"
