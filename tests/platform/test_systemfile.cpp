// Opening a file never through a link, and telling one file under two names,
// on the files a user's folder may hold.
#include "platform/systemfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Registered so the fault enum can serve as a QTest data column.
Q_DECLARE_METATYPE(NoFollowFile::Fault)

namespace {

// What stands at name in folder: "file", "read-only file", "link", "hard link", "folder" or nothing.
bool Make(const QDir &folder, const QString &name, const QString &kind)
{
    // Make returns whether the wanted entry now exists. Both link kinds point at the sibling
    // target, which must be made first.
    const QString path = folder.filePath(name);
    if (kind == "folder")
        return folder.mkdir(name);
    if (kind == "link")
        return QFile::link(folder.filePath("target"), path);
    if (kind == "hard link")
        return ::link(QFile::encodeName(folder.filePath("target")).constData(), QFile::encodeName(path).constData()) == 0;
    if (kind.endsWith("file")) {
        QFile file(path);
        // Five bytes are written and flushed so that size and readAt can be checked. The read-only
        // kind then keeps only the read bits.
        return file.open(QIODevice::WriteOnly) && file.write("12345") == 5 && file.flush()
               && (kind == "file" || file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // An empty kind makes nothing and succeeds, and any other unknown kind fails.
    return kind.isEmpty();
}

} // namespace

class TestSystemFile : public QObject
{
    Q_OBJECT
private slots:
    void noFollowFile_data();
    void noFollowFile();
    void sameFile_data();
    void sameFile();
};

void TestSystemFile::noFollowFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<NoFollowFile::Fault>("fault");
    QTest::addColumn<bool>("readOnly");
    // Root may open a read-only file: the status then tells it.
    const NoFollowFile::Fault refused = ::geteuid() == 0 ? NoFollowFile::Fault::None : NoFollowFile::Fault::ReadOnly;
    QTest::newRow("a file") << "file" << NoFollowFile::Fault::None << false;
    QTest::newRow("a read-only file") << "read-only file" << refused << true;
    QTest::newRow("nothing") << "" << NoFollowFile::Fault::Missing << false;
    QTest::newRow("a link to a file") << "link" << NoFollowFile::Fault::Link << false;
    // A folder is neither missing nor a link, so it is reported as Other.
    QTest::newRow("a folder") << "folder" << NoFollowFile::Fault::Other << false;
}

void TestSystemFile::noFollowFile()
{
    QFETCH(QString, kind);
    QFETCH(NoFollowFile::Fault, fault);
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(Make(dir.path(), "target", "file"));
    QVERIFY(Make(dir.path(), "name", kind));
    const QString path = dir.filePath("name");
    NoFollowFile file(path);
    QCOMPARE(file.fault(), fault);
    // A nonzero error() goes with exactly the cases that report a fault.
    QCOMPARE(file.error() != 0, fault != NoFollowFile::Fault::None);
    if (fault != NoFollowFile::Fault::None)
        return;
    const std::optional<FileStatus> status = file.status();
    QVERIFY(status);
    QVERIFY(status->regular);
    QCOMPARE(status->readOnly, readOnly);
    QCOMPARE(status->size, qint64(5));
    QFile same(path);
    QVERIFY(same.open(QIODevice::ReadOnly));
    // The identity in the status equals the one taken from an ordinary open of the same path, so
    // both name one file.
    QCOMPARE(IdentityOf(same), status->identity);
    QByteArray bytes(3, '\0');
    // readAt takes 3 bytes from offset 2 of 12345, giving 345.
    QCOMPARE(file.readAt(bytes.data(), 3, 2), qint64(3));
    QCOMPARE(bytes, QByteArray("345"));
}

void TestSystemFile::sameFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");
    QTest::newRow("itself") << "file" << "name" << true;
    // ../%1/name leaves the folder and comes back in through the folder's own name.
    QTest::newRow("itself through its folder") << "file" << "../%1/name" << true;
    QTest::newRow("a hard link") << "hard link" << "target" << true;
    // A symbolic link counts as the same file as its target, so SameFile goes through links even
    // though NoFollowFile refuses them.
    QTest::newRow("a symbolic link") << "link" << "target" << true;
    QTest::newRow("another file") << "file" << "target" << false;
    // A path with nothing at it is not the same as an existing file.
    QTest::newRow("nothing there") << "" << "target" << false;
}

void TestSystemFile::sameFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, other);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(Make(dir.path(), "target", "file"));
    QVERIFY(Make(dir.path(), "name", kind));
    // %1: the folder's own name, reached from the folder above.
    const QString otherPath = dir.filePath(other.contains("%1") ? other.arg(QDir(dir.path()).dirName()) : other);
    QCOMPARE(SameFile(dir.filePath("name"), otherPath), same);
}

QTEST_GUILESS_MAIN(TestSystemFile)
#include "test_systemfile.moc"
