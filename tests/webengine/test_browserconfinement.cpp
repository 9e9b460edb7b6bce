// A hidden page reaches its own origin only: no other address loads, and
// whatever its markup and scripts try, no other host hears from it.
#include "browserfixture.h"
#include "directorysite.h"
#include "driving/directorypages.h"
#include "extraction/detailreaders.h"
#include "extraction/texthelpers.h"

namespace {

// A small directory whose detail pages try every way out to another host.
SiteOptions HostileDirectory(const QString &otherOrigin)
{
    SiteOptions options;
    options.lawyers = 5;
    options.corporations = 1;
    options.hostileOrigin = otherOrigin;
    return options;
}

} // namespace

class TestBrowserConfinement : public QObject
{
    Q_OBJECT

private slots:
    void otherAddressesAreNotLoaded_data();
    void otherAddressesAreNotLoaded();
    void pageRequestsNothingOutsideItsOrigin_data();
    void pageRequestsNothingOutsideItsOrigin();
    void hostilePageReachesNothingElse();

private:
    TestSite site;
};

void TestBrowserConfinement::otherAddressesAreNotLoaded_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<bool>("askedByPage");
    QTest::newRow("other host") << site.otherHostUrl("/page") << false;
    QTest::newRow("same host, other port") << site.otherPortUrl("/page") << false;
    QTest::newRow("other scheme") << QUrl(site.url("/page").toString().replace("http:", "https:")) << false;
    QTest::newRow("local file") << QUrl("file:///etc/hostname") << false;
    QTest::newRow("data") << QUrl("data:text/html,<p>x</p>") << false;
    QTest::newRow("about") << QUrl("about:blank") << false;
    QTest::newRow("javascript") << QUrl("javascript:document.title='x'") << false;
    QTest::newRow("redirect to other host") << site.url("/away") << false;
    QTest::newRow("redirect to same host, other port") << site.url("/away-port") << false;
    QTest::newRow("page script to other host") << site.otherHostUrl("/page") << true;
    QTest::newRow("page script to same host, other port") << site.otherPortUrl("/page") << true;
}

void TestBrowserConfinement::otherAddressesAreNotLoaded()
{
    QFETCH(QUrl, address);
    QFETCH(bool, askedByPage);
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));

    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    if (askedByPage)
        b.browser.runScript(QStringLiteral("location.href = '%1'").arg(address.toString()));
    else
        b.browser.navigate(address);
    QCOMPARE(takeCompletion(completions), Completion(false, Browser::RefusedAddressStatus));
    QCOMPARE(b.browser.locationUrl(), site.url("/page"));
    QVERIFY(!site.pageHosts.contains(site.otherHostUrl("/").authority().toUtf8()));
    QVERIFY(!site.otherPort.reached());
    // After a refused navigation of the page's own, the engine sometimes leaves
    // the renderer on an empty document; only the browser's own refusals keep it.
    if (!askedByPage)
        QCOMPARE(run(b.browser, "document.title"), "\"名簿\"");
}

void TestBrowserConfinement::pageRequestsNothingOutsideItsOrigin_data()
{
    QTest::addColumn<QString>("foreignHost");
    QTest::newRow("same host, other port") << QStringLiteral("127.0.0.1");
    QTest::newRow("other host") << QStringLiteral("localhost");
}

// A detail page that asks another origin for a frame, an image, a script and
// data, and links to it: the page loads and reads, the other origin hears nothing.
void TestBrowserConfinement::pageRequestsNothingOutsideItsOrigin()
{
    QFETCH(QString, foreignHost);
    OtherHost foreign;
    SiteOptions options;
    options.lawyers = 5;
    options.corporations = 1;
    options.foreignOrigin = QStringLiteral("http://%1:%2").arg(foreignHost).arg(foreign.port());
    DirectorySite directory(options);
    QVERIFY(directory.listen());
    BrowserOnSite b(directory.origin());

    const Lawyer &lawyer = directory.data().lawyers().first();
    const QUrl detail = directory.origin().resolved(QUrl(directory.detailPath(0, lawyer.id)));
    QCOMPARE(load(b.browser, detail), Completion(true, 0));
    const std::optional<QString> pageText =
        DecodeScriptResult(run(b.browser, "encodeURI(document.documentElement.outerHTML)"));
    QVERIFY(pageText && pageText->contains(options.foreignOrigin + "/banner.png"));
    QCOMPARE(ParseLawyerDetail(*pageText, detail.toString()).at(4), lawyer.name);

    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    b.browser.runScript("document.getElementById('foreignLink').click()");
    QCOMPARE(takeCompletion(completions), Completion(false, Browser::RefusedAddressStatus));
    QCOMPARE(b.browser.locationUrl(), detail);

    QTest::qWait(QuietTime);
    QCOMPARE(foreign.requestLines, QByteArrayList());
    QVERIFY(!foreign.reached());
}

// A detail page that tries every way past the browser to a second host
// (127.0.0.2, the loopback too): the page reads as before, and neither it nor
// a later page of the origin gets a TCP connection or a UDP datagram there.
void TestBrowserConfinement::hostilePageReachesNothingElse()
{
    OtherHost other(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(other.listening());
    DirectorySite directory(HostileDirectory(other.origin()));
    QVERIFY(directory.listen());
    BrowserOnSite b(directory.origin());

    const Lawyer &lawyer = directory.data().lawyers().first();
    const QUrl detail = directory.origin().resolved(QUrl(directory.detailPath(0, lawyer.id)));
    QCOMPARE(load(b.browser, detail), Completion(true, 0));
    const QString tried = fromJsonString(run(b.browser, "window.hostileTried.join(' ')"));
    QVERIFY2(tried.contains("serviceWorker") && tried.contains("webRtc"), qPrintable(tried));
    const std::optional<QString> pageText =
        DecodeScriptResult(run(b.browser, "encodeURI(document.documentElement.outerHTML)"));
    QVERIFY(pageText);
    QCOMPARE(ParseLawyerDetail(*pageText, detail.toString()).at(4), lawyer.name);

    QTest::qWait(QuietTime);
    QCOMPARE(load(b.browser, SearchFormUrl(directory.origin(), CsvMode::Lawyer)), Completion(true, 0));
    QTest::qWait(QuietTime);
    QCOMPARE(other.requestLines, QByteArrayList());
    QCOMPARE(other.connections, 0);
    QCOMPARE(other.datagrams, 0);
}

int main(int argc, char *argv[])
{
    return RunBrowserTests<TestBrowserConfinement>(argc, argv);
}

#include "test_browserconfinement.moc"
