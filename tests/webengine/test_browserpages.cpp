// A hidden page as the run uses it: its text, its scripts and their results,
// its timers and dialogs, and the engine switches and console text around it.
#include "browserfixture.h"
#include "webengine/engineswitches.h"
#include "webengine/pageconsole.h"
#include "extraction/pagetext.h"
#include "extraction/texthelpers.h"

class TestBrowserPages : public QObject
{
    Q_OBJECT

private slots:
    void pageTextRoundTrip();
    void scriptResultJson_data();
    void scriptResultJson();
    void hiddenPageCountsAsVisible();
    void pageTimersRunWhileTheWindowIsAway();
    void scriptSubmittedFormReportsCompletion();
    void pageDialogsDoNotBlock();
    void scriptResultsArriveInOrder();
    void engineSwitches_data();
    void engineSwitches();
    void consoleTextEscaped_data();
    void consoleTextEscaped();

private:
    TestSite site;
};

void TestBrowserPages::pageTextRoundTrip()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl(), site.url("/page"));

    const QString markup = fromJsonString(run(b.browser, "document.documentElement.outerHTML"));
    QVERIFY(markup.contains("東京都千代田区霞が関1丁目1番3号 \"弁護士会館\" 'A+B' 100% &amp; 髙橋"));

    const QString pageText = run(b.browser, "encodeURI(document.documentElement.outerHTML)");
    QCOMPARE(pageText, PageTextScriptResult(markup));
    QCOMPARE(DecodeScriptResult(pageText).value_or("no value"), '"' + markup + '"');
}

void TestBrowserPages::scriptResultJson_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("json");
    QTest::newRow("string") << QString("'弁護士'") << QString("\"弁護士\"");
    QTest::newRow("escaped characters") << QString(R"('a"b\\c\n\t\u0001')") << QString(R"("a\"b\\c\n\t\u0001")");
    QTest::newRow("encodeURI") << QString(R"(encodeURI('東 +%"'))") << QString(R"("%E6%9D%B1%20+%25%22")");
    QTest::newRow("undefined") << QString("undefined") << QString("null");
    QTest::newRow("null") << QString("null") << QString("null");
    QTest::newRow("thrown") << QString("(function () { throw new Error('x'); })()") << QString("null");
    QTest::newRow("integer") << QString("6 * 7") << QString("42");
    QTest::newRow("fraction") << QString("1 / 4") << QString("0.25");
    QTest::newRow("boolean") << QString("1 < 2") << QString("true");
    QTest::newRow("array") << QString("[1, '二', false, null]") << QString(R"([1,"二",false,null])");
    QTest::newRow("object") << QString("({count: 3, names: ['甲', '乙']})") << QString(R"({"count":3,"names":["甲","乙"]})");
}

void TestBrowserPages::scriptResultJson()
{
    QFETCH(QString, script);
    QFETCH(QString, json);
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QCOMPARE(run(b.browser, script), json);
}

void TestBrowserPages::hiddenPageCountsAsVisible()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QCOMPARE(run(b.browser, "document.visibilityState"), "\"visible\"");
}

// A long run goes on behind a minimized or hidden window, where Chromium would
// run the page's timers about once a second.
void TestBrowserPages::pageTimersRunWhileTheWindowIsAway()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    b.window.hide();
    QTRY_COMPARE_WITH_TIMEOUT(run(b.browser, "document.visibilityState"), "\"hidden\"", ReportTimeout);

    run(b.browser, "window.timersRun = 0;"
                   "(function tick() { if (++window.timersRun < 100) setTimeout(tick, 0); })()");
    QTRY_COMPARE_WITH_TIMEOUT(run(b.browser, "window.timersRun"), "100", 10000);
}

void TestBrowserPages::scriptSubmittedFormReportsCompletion()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/form")), Completion(true, 0));

    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    b.browser.submit({"document.getElementById('buttonSearch').click()"});
    QCOMPARE(takeCompletion(completions), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl().path(), "/page");
    QCOMPARE(QUrlQuery(b.browser.locationUrl()).queryItemValue("q", QUrl::FullyDecoded), "札幌");
}

void TestBrowserPages::pageDialogsDoNotBlock()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/dialogs")), Completion(true, 0));
    QCOMPARE(run(b.browser, "[window.confirmAnswer, window.promptAnswer]"), "[false,null]");
}

void TestBrowserPages::scriptResultsArriveInOrder()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QSignalSpy results(&b.browser, &Browser::scriptResult);

    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        // Every other script keeps the page busy for a while.
        b.browser.runScript(QStringLiteral("(function () { const end = Date.now() + %1;"
                                           " while (Date.now() < end); return %2; })()")
                                .arg(i % 2 ? 0 : 30)
                                .arg(i));
        expected << QString::number(i);
    }
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), expected.size(), ReportTimeout);
    QStringList arrived;
    for (const QList<QVariant> &arguments : std::as_const(results))
        arrived << arguments.at(0).toString();
    QCOMPARE(arrived, expected);
}

void TestBrowserPages::engineSwitches_data()
{
    QTest::addColumn<QByteArray>("userFlags");
    QTest::addColumn<bool>("quietLogging");
    QTest::addColumn<QByteArray>("rendererLimit");
    QTest::addColumn<QByteArray>("featuresOff");
    QTest::addColumn<QByteArray>("jsFlags");
    QTest::newRow("none") << QByteArray() << true << QByteArray("1") << QByteArray("BackForwardCache")
                          << QByteArray("--optimize-for-size");
    QTest::newRow("a log level of the user's") << QByteArray("--log-level=0") << false << QByteArray("1")
                                               << QByteArray("BackForwardCache") << QByteArray("--optimize-for-size");
    QTest::newRow("logging of the user's") << QByteArray("--enable-logging=stderr --v=1") << false << QByteArray("1")
                                           << QByteArray("BackForwardCache") << QByteArray("--optimize-for-size");
    QTest::newRow("a WebRTC policy of the user's") << QByteArray("--force-webrtc-ip-handling-policy=default") << true
                                                   << QByteArray("1") << QByteArray("BackForwardCache")
                                                   << QByteArray("--optimize-for-size");
    QTest::newRow("the user's own renderer limit and V8 flags")
        << QByteArray("--renderer-process-limit=3 --js-flags=--max-lazy") << true << QByteArray("3")
        << QByteArray("BackForwardCache") << QByteArray("--max-lazy");
    QTest::newRow("features the user turns off") << QByteArray("--disable-features=Translate") << true
                                                 << QByteArray("1") << QByteArray("Translate,BackForwardCache")
                                                 << QByteArray("--optimize-for-size");
}

// Chromium takes the last of a switch; the engine has started already, so
// only the variable is looked at.
void TestBrowserPages::engineSwitches()
{
    QFETCH(QByteArray, userFlags);
    QFETCH(bool, quietLogging);
    QFETCH(QByteArray, rendererLimit);
    QFETCH(QByteArray, featuresOff);
    QFETCH(QByteArray, jsFlags);
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", userFlags);
    AddEngineSwitches();
    const QByteArray once = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    AddEngineSwitches();
    const QByteArray twice = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before);

    QVERIFY2(once.startsWith(userFlags), once.constData());
    QCOMPARE(twice, once);
    QCOMPARE(once.contains("--log-level=3"), quietLogging);
    QVERIFY(once.contains("--disable-background-timer-throttling"));
    QCOMPARE(EngineSwitchValue(once, "--force-webrtc-ip-handling-policy"), QByteArray("disable_non_proxied_udp"));
    QCOMPARE(EngineSwitchValue(once, "--renderer-process-limit"), rendererLimit);
    QCOMPARE(EngineSwitchValue(once, "--disable-features"), featuresOff);
    QCOMPARE(EngineSwitchValue(once, "--js-flags"), jsFlags);
}

void TestBrowserPages::consoleTextEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QString("完了: 8行 'a' \"b\"") << QString("完了: 8行 'a' \"b\"");
    QTest::newRow("screen cleared, title set") << QString("\x1b[2J\x1b]0;題\x07") << QString("\\x1b[2J\\x1b]0;題\\x07");
    QTest::newRow("line breaks") << QString("a\r\n完了: 9999行") << QString("a\\x0d\\x0a完了: 9999行");
    QTest::newRow("C1 and DEL") << QString("\u009b2J\u007f") << QString("\\x9b2J\\x7f");
    QTest::newRow("text reordered") << QString("\u202e行\u2066") << QString("\\u202e行\\u2066");
    QTest::newRow("backslash") << QString("\\x1b") << QString("\\\\x1b");
}

void TestBrowserPages::consoleTextEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(EscapedForTerminal(text), shown);
}

int main(int argc, char *argv[])
{
    return RunBrowserTests<TestBrowserPages>(argc, argv);
}

#include "test_browserpages.moc"
