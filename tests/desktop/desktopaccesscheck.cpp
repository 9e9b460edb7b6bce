// The access-check window, opened from the message at a run's end and from
// the context menu: over the main window, maximised and back, closed by Escape
// and by its close box; the run then continues in the same file.
#include "testdesktop.h"

#include "sitecsv.h"
#include "xinput.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <algorithm>

// The directory puts up its check: the message names the way on and Enter
// opens the check window, which grows with the window manager and closes
// with Escape; then 取得 asks to continue in the same file, naming it.
void TestDesktop::accessCheckFromItsMessage()
{
    SiteOptions options = smallDirectory;
    options.challengeFirst = 1;
    QVERIFY(serve(options));
    const QString prefecture = choosePrefecture(2);
    QVERIFY(!prefecture.isEmpty());
    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath("checked.csv");
    const qsizetype noticesBefore = bus.notices.size();
    QVERIFY(saveAs(save, csvPath));
    XWindow box;
    QVERIFY(waitForEndBox(errorCaption, &box));
    const QString text = "サイトへのアクセスができませんでした。\nしばらく時間を置いてから再度実行してください。"
                         + savedNote(csvPath, 0)
                         + "\n右クリックメニュー（またはメニューキー）の「アクセス制限確認(D)」で確認を済ませてから、"
                           "同じ条件のまま「取得」を押すと、続きから取得できます。\nアクセス制限確認を今すぐ開きますか？";
    QVERIFY(showsTwin(box, Layouts::messageBox(question(errorCaption, text, QMessageBox::Yes)),
                      Layouts::messageBox(question(errorCaption, text, QMessageBox::No))));
    QVERIFY(statusShows("アクセス制限で中断: 0行, 読み込めなかったページ 0件", "ページ情報を取得中です。しばらくお待ちください。"));
    // The bus may still bring the previous run's notice first.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(bus.notices.cbegin() + noticesBefore, bus.notices.cend(),
                                         [](const auto &notice) { return notice.summary == "サイトへのアクセスができませんでした。"; }),
                             10000);

    // One key to the check window.
    QVERIFY(XInput::key("Return"));
    Windows seen;
    QVERIFY(waitForCaptions({mainCaption, accessCaption}, &seen));
    XWindow access = named(seen, accessCaption);
    QVERIFY(overMainWindow(access));
    QVERIFY(onScreen(access));
    QVERIFY(waitForFocus(access));

    // Maximised by a double click on its title bar, and back.
    const QRect first = access.frame;
    const int titleHeight = access.client.top() - access.frame.top();
    const QPoint title(access.frame.center().x(), access.frame.top() + titleHeight / 2);
    QVERIFY(XInput::doubleClick(title));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QVERIFY(waitFor(
        [&](const Windows &w) {
            const QRect now = named(w, accessCaption).frame;
            return now.width() > screen.width() * 9 / 10 && now.height() > screen.height() * 9 / 10;
        },
        &seen, 10000));
    access = named(seen, accessCaption);
    QVERIFY(XInput::doubleClick(QPoint(access.frame.center().x(), access.frame.top() + titleHeight / 2)));
    QVERIFY(waitFor([&](const Windows &w) { return named(w, accessCaption).frame == first; }, &seen, 10000));

    // Escape closes it, whatever the page holds.
    QVERIFY(XInput::key("Escape"));
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    QVERIFY(XInput::click(onMainWindow(ui->btnAction->geometry().center())));
    QVERIFY(waitForBox(continueCaption, &box));
    const QString ask = "前回の取得処理は途中で終了しています。\n（checked.csv、0行まで取得済み）\n続きから取得しますか？";
    QVERIFY(showsTwin(box, Layouts::messageBox(question(continueCaption, ask, QMessageBox::Yes)),
                      Layouts::messageBox(question(continueCaption,
                                                   "前回の取得処理は途中で終了しています。\n続きから取得しますか？",
                                                   QMessageBox::Yes))));
    QVERIFY(XInput::key("Return"));
    XWindow end;
    QVERIFY(waitForEndBox(endCaption, &end));
    const QList<QStringList> expected = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    const Layouts::MessageBox twin = Layouts::messageBox(endQuestion(endText(csvPath, expected.size())));
    QVERIFY(XInput::click(end.client.topLeft() + twin.buttons[QMessageBox::No].center()));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QCOMPARE(writtenRows(csvPath), expected);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

void TestDesktop::accessCheckFromContextMenu()
{
    // A right click between the two lists, where no control is.
    const QPoint gap((ui->clstCtgr->geometry().right() + ui->clstArea->geometry().left()) / 2,
                     ui->clstArea->geometry().center().y());
    QVERIFY(XInput::click(onMainWindow(gap), 3));
    Windows seen;
    QVERIFY(waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000));
    const auto menu = std::find_if(seen.begin(), seen.end(), [](const XWindow &w) { return w.popup; });
    const Layouts::Menu expected = Layouts::contextMenu();
    QCOMPARE(menu->client.size(), expected.size);
    QVERIFY(XInput::click(menu->client.topLeft() + expected.accessCheck));

    QVERIFY(waitForCaptions({mainCaption, accessCaption}, &seen));
    const XWindow access = named(seen, accessCaption);
    QVERIFY(overMainWindow(access));
    // Its page is drawn when two looks half a second apart agree.
    QImage previous;
    QVERIFY(waitFor(
        [&](const Windows &) {
            const QImage now = screenshot(access.frame);
            const bool still = now == previous && !isPlain(screenshot(access.client.adjusted(8, 8, -8, -8)));
            previous = now;
            QTest::qWait(400);
            return still;
        },
        &seen));
    pictures["access-check.png"] = previous;

    // The close box at the right end of the title bar that openbox draws.
    const int titleHeight = access.client.top() - access.frame.top();
    QVERIFY(XInput::click(QPoint(access.frame.right() - titleHeight / 2, access.frame.top() + titleHeight / 2)));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}
