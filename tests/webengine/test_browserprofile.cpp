// Where the hidden browsers keep their cookies and site data.
#include "webengine/browserprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestBrowserProfile : public QObject
{
    Q_OBJECT
private slots:
    void inLodorinsDataFolder();
};

// Beside nothing of another program's, and the same folder whatever name the
// process gives itself: the window, lodorin collect and the tests meet there.
void TestBrowserProfile::inLodorinsDataFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QCOMPARE(BrowserProfile::defaultStoragePath(), home.filePath("lodorin/browser"));
    QCoreApplication::setApplicationName("another name");
    QCOMPARE(BrowserProfile::defaultStoragePath(), home.filePath("lodorin/browser"));
}

QTEST_GUILESS_MAIN(TestBrowserProfile)
#include "test_browserprofile.moc"
