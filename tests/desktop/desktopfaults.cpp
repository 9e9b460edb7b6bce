// What the user meets when the directory misleads the program, and before a
// file is replaced: the boxes are compared with twins made here.
#include "testdesktop.h"

#include "sitecsv.h"
#include "xinput.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

namespace {

Layouts::MessageBoxLook errorNotice(const QString &text)
{
    return {QMessageBox::Information, errorCaption, text, QMessageBox::Ok, QMessageBox::Ok,
            {{QMessageBox::Ok, "OK"}}};
}

// Qt's own question before its save dialog replaces a file.
Layouts::MessageBoxLook replaceQuestion(const QString &text, const QString &yes, const QString &no)
{
    return {QMessageBox::Warning, saveCaption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
            {{QMessageBox::Yes, yes}, {QMessageBox::No, no}}};
}

} // namespace

void TestDesktop::resultListThatLeadsAstray_data()
{
    QTest::addColumn<bool>("otherHost");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("another host") << true << "elsewhere.csv";
    QTest::newRow("back to page 1") << false << "back.csv";
}

// Page 2's 次へ leads to another host or back to page 1: the run ends with an
// error rather than as completed, the other host hears nothing, the file keeps
// the first two pages, and the window takes the next run.
void TestDesktop::resultListThatLeadsAstray()
{
    QFETCH(bool, otherHost);
    QFETCH(QString, fileName);
    QTcpServer elsewhere; // stands for the other host and counts who calls
    QVERIFY(elsewhere.listen(QHostAddress::Any));
    int calls = 0;
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&calls] { ++calls; });
    SiteOptions options = smallDirectory;
    options.perPage = 2;
    if (otherHost)
        options.strayNextLink = QString("http://localhost:%1/general_search/result?page=3").arg(elsewhere.serverPort());
    else
        options.nextLeadsBack = true;
    QVERIFY(serve(options));
    const QString prefecture = choosePrefecture(2 * options.perPage + 1);
    QVERIFY(!prefecture.isEmpty());

    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath(fileName);
    QVERIFY(saveAs(save, csvPath));
    XWindow box;
    QVERIFY(waitForEndBox(errorCaption, &box));
    const QList<QStringList> listed = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    const QList<QStringList> kept = listed.mid(0, 2 * options.perPage);
    const QString saved = savedNote(csvPath, kept.size());
    const Layouts::MessageBox twin = Layouts::messageBox(errorNotice(
        "検索結果の一覧を最後までたどれなかったため、取得できなかった情報があります。\n"
        "一覧の件数と取得した件数が合わない検索があります。取得漏れがあるかもしれません。\n"
        + QString("%1・弁護士: 一覧 %2件、取得 %3件\n").arg(prefecture).arg(listed.size()).arg(kept.size())
        + "取得済みの情報はファイルに保存されています。" + saved + "\n続きからの取得はできません。"));
    const Layouts::MessageBox noResponse = Layouts::messageBox(
        errorNotice("サイトから応答がないため処理を中断しました。\n取得済みの情報はファイルに保存されています。" + saved
                    + "\n同じ条件のまま「取得」を押すと、続きから取得できます。"));
    QVERIFY(showsTwin(box, twin, noResponse));
    QVERIFY(XInput::click(box.client.topLeft() + twin.buttons[QMessageBox::Ok].center()));
    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    QCOMPARE(calls, 0);
    QCOMPARE(writtenRows(csvPath), kept);
    // Idle again: 取得 opens the save dialog, which the user cancels.
    QVERIFY(openSaveDialog(&save));
    QVERIFY(XInput::key("Escape"));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// A detail page that answers with a maintenance page: the run completes, its
// end message counts the page unread, and the file lacks that lawyer.
void TestDesktop::detailPageThatIsNoDetailPage()
{
    // The same directory as before, with one page out of order.
    const QString prefecture = choosePrefecture(2);
    QVERIFY(!prefecture.isEmpty());
    const QString broken = site->data().search(0, 0, prefecture, "", "").at(1);
    SiteOptions options = smallDirectory;
    options.notDetailPage = broken;
    QVERIFY(serve(options));

    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath("unread.csv");
    QVERIFY(saveAs(save, csvPath));
    QList<QStringList> expected = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    const QString brokenNumber = site->data().lawyer(broken)->number;
    QCOMPARE(expected.removeIf([&](const QStringList &row) { return row.value(0) == brokenNumber; }), 1);
    XWindow end;
    QVERIFY(waitForEndBox(endCaption, &end));
    const QString unreadNote = "\n読み込めなかったページが1件あります。\nそのアドレスは "
                               + QDir(outputFolder.path()).filePath("unread_未取得.txt")
                               + " にあります。同じ条件で続きから取得すると、そのページから読み直します。";
    const Layouts::MessageBox twin = Layouts::messageBox(endQuestion(endText(csvPath, expected.size(), unreadNote)));
    QVERIFY(showsTwin(end, twin, Layouts::messageBox(endQuestion(endText(csvPath, expected.size())))));
    QVERIFY(XInput::click(end.client.topLeft() + twin.buttons[QMessageBox::No].center()));
    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    QCOMPARE(writtenRows(csvPath), expected);
    // The run keeps its record to read that page again later; the next cases start afresh.
    QDir records(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("lodorin/progress"));
    QVERIFY(!records.entryList({"*.json"}, QDir::Files).isEmpty());
    QVERIFY(records.removeRecursively());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// A name typed without ".csv" for a file that exists: Qt's question in
// Japanese names NAME.csv; いいえ keeps the file and the dialog, はい replaces it.
void TestDesktop::askBeforeReplacing()
{
    QVERIFY(serve(smallDirectory));
    const QString prefecture = choosePrefecture(2);
    QVERIFY(!prefecture.isEmpty());
    const QString csvPath = QDir(outputFolder.path()).filePath("existing.csv");
    const QByteArray earlier = "earlier contents\r\n";
    QFile file(csvPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    file.close();

    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    QVERIFY(XInput::key("ctrl+a"));
    QVERIFY(XInput::type(QDir(outputFolder.path()).filePath("existing")));
    QVERIFY(XInput::key("Return"));

    // The question is a window of its own, captioned as the save dialog.
    Windows seen;
    auto question = [&](const Windows &w) {
        XWindow found;
        for (const XWindow &window : w) {
            if (!window.popup && window.caption == saveCaption && window.id != save.id)
                found = window;
        }
        return found;
    };
    QVERIFY(waitForCaptions({mainCaption, saveCaption, saveCaption}, &seen, 10000));
    XWindow box = question(seen);
    QVERIFY(overMainWindow(box));
    QVERIFY(waitForFocus(box));
    const Layouts::MessageBox twin = Layouts::messageBox(
        replaceQuestion("existing.csv は既に存在します。\n置き換えますか?", "はい(&Y)", "いいえ(&N)"));
    const Layouts::MessageBox english = Layouts::messageBox(
        replaceQuestion("existing.csv already exists.\nDo you want to replace it?", "&Yes", "&No"));
    QVERIFY(showsTwin(box, twin, english));

    QVERIFY(XInput::click(box.client.topLeft() + twin.buttons[QMessageBox::No].center()));
    QVERIFY(waitForCaptions({mainCaption, saveCaption}, &seen, 10000));
    QCOMPARE(named(seen, saveCaption).id, save.id);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    file.close();

    QVERIFY(waitForFocus(save));
    QVERIFY(XInput::key("Return"));
    QVERIFY(waitForCaptions({mainCaption, saveCaption, saveCaption}, &seen, 10000));
    box = question(seen);
    QVERIFY(waitForFocus(box));
    QVERIFY(XInput::click(box.client.topLeft() + twin.buttons[QMessageBox::Yes].center()));
    XWindow end;
    QVERIFY(waitForEndBox(endCaption, &end));
    const QList<QStringList> expected = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    QVERIFY(XInput::click(end.client.topLeft()
                          + Layouts::messageBox(endQuestion(endText(csvPath, expected.size()))).buttons[QMessageBox::No].center()));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QCOMPARE(writtenRows(csvPath), expected);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}
