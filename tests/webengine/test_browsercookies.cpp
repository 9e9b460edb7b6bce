// The hidden pages' cookies: shared between them, taken from the access-check
// window, and kept in the profile's folder from one run of the program to the next.
#include "browserfixture.h"

#include <QNetworkCookie>
#include <QProcess>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Makes the test program visit an address and quit: visitAndQuit().
const QString VisitArgument = QStringLiteral("--visit");

// A run of the program in short: one address visited with a profile on the
// folder, then the end through the event loop. 0 when the page loaded.
int visitAndQuit(const QString &folder, const QUrl &address)
{
    BrowserProfile profile(folder);
    QWidget window;
    window.show();
    UnpacedGate gate;
    WebEngineBrowser browser(profile.hiddenPages(originOf(address)), originOf(address), gate, &window, QPoint(-10, -10));
    return load(browser, address) == Completion(true, 0) ? 0 : 1;
}

} // namespace

class TestBrowserCookies : public QObject
{
    Q_OBJECT

private slots:
    void cookiesAreShared();
    void accessCheckCookiesReachTheHiddenPages_data();
    void accessCheckCookiesReachTheHiddenPages();
    void cookiesOutliveTheProgram();

private:
    TestSite site;
};

void TestBrowserCookies::cookiesAreShared()
{
    BrowserProfile profile(newProfileFolder());
    QWidget window;
    window.show();
    UnpacedGate gate;
    WebEngineBrowser setting(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-10, -10));
    WebEngineBrowser showing(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-15, -15));
    site.cookieHeader.clear();
    QCOMPARE(load(setting, site.url("/cookie/set")), Completion(true, 0));
    QCOMPARE(load(showing, site.url("/cookie/show")), Completion(true, 0));
    QCOMPARE(site.cookieHeader, "visit=passed");
}

void TestBrowserCookies::accessCheckCookiesReachTheHiddenPages_data()
{
    QTest::addColumn<QStringList>("checkPaths"); // what the access-check window loads, in turn
    QTest::addColumn<QByteArray>("lastChange");  // of the window's store: + added, - removed
    QTest::addColumn<bool>("hiddenPagesOpen");   // while the window loads them
    const QStringList setThenClear{"/cookie/set", "/cookie/clear"};
    QTest::newRow("set") << QStringList{"/cookie/set"} << QByteArray("+visit=passed") << true;
    QTest::newRow("replaced") << QStringList{"/cookie/set", "/cookie/set?v=again"} << QByteArray("+visit=again") << true;
    QTest::newRow("removed") << setThenClear << QByteArray("-visit=passed") << true;
    QTest::newRow("set, no hidden page yet") << QStringList{"/cookie/set"} << QByteArray("+visit=passed") << false;
    QTest::newRow("removed, no hidden page yet") << setThenClear << QByteArray("-visit=passed") << false;
}

// What the window's pages receive reaches the hidden pages' store as it comes:
// at once while hidden pages are open, else when the first one opens.
void TestBrowserCookies::accessCheckCookiesReachTheHiddenPages()
{
    QFETCH(QStringList, checkPaths);
    QFETCH(QByteArray, lastChange);
    QFETCH(bool, hiddenPagesOpen);
    BrowserProfile profile(newProfileFolder());
    QWidget window;
    window.show();
    QWebEngineView check(&window);
    check.setPage(new QWebEnginePage(profile.accessCheck(), &check));
    UnpacedGate gate;
    std::unique_ptr<WebEngineBrowser> browser;
    if (hiddenPagesOpen)
        browser = std::make_unique<WebEngineBrowser>(profile.hiddenPages(site.origin()), site.origin(), gate, &window,
                                                     QPoint(-10, -10));

    // A store that has no page yet reports no change.
    QWebEngineCookieStore *watched = (hiddenPagesOpen ? profile.hiddenPages(site.origin()) : profile.accessCheck())->cookieStore();
    QByteArrayList changes;
    QObject::connect(watched, &QWebEngineCookieStore::cookieAdded, &check, [&changes](const QNetworkCookie &cookie) {
        changes << '+' + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    });
    QObject::connect(watched, &QWebEngineCookieStore::cookieRemoved, &check, [&changes](const QNetworkCookie &cookie) {
        changes << '-' + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    });
    for (const QString &path : checkPaths) {
        QSignalSpy loaded(&check, &QWebEngineView::loadFinished);
        check.load(site.url(path));
        QVERIFY(loaded.wait(ReportTimeout));
    }
    QTRY_COMPARE_WITH_TIMEOUT(changes.isEmpty() ? QByteArray() : changes.last(), lastChange, ReportTimeout);

    if (!browser)
        browser = std::make_unique<WebEngineBrowser>(profile.hiddenPages(site.origin()), site.origin(), gate, &window,
                                                     QPoint(-10, -10));
    site.cookieHeader = "not shown";
    QCOMPARE(load(*browser, site.url("/cookie/show")), Completion(true, 0));
    QCOMPARE(site.cookieHeader, lastChange.startsWith('+') ? lastChange.mid(1) : QByteArray());
}

void TestBrowserCookies::cookiesOutliveTheProgram()
{
    const QString folder = newProfileFolder();
    QProcess program;
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(QCoreApplication::applicationFilePath(),
                  {VisitArgument, folder, site.url("/cookie/set").toString()});
    QVERIFY(finished.wait(ReportTimeout));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    BrowserProfile profile(folder);
    QWidget window;
    window.show();
    UnpacedGate gate;
    WebEngineBrowser browser(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-10, -10));
    site.cookieHeader.clear();
    QCOMPARE(load(browser, site.url("/cookie/show")), Completion(true, 0));
    QCOMPARE(site.cookieHeader, "visit=passed");
}

int main(int argc, char *argv[])
{
    if (argc == 4 && argv[1] == VisitArgument) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        return visitAndQuit(QString::fromLocal8Bit(argv[2]), QUrl(QString::fromLocal8Bit(argv[3])));
    }
    return RunBrowserTests<TestBrowserCookies>(argc, argv);
}

#include "test_browsercookies.moc"
