// The main window in the user's hands: the keyboard after a run, questions
// that a stray Enter answers or a run's end closes, the window maximised, the
// save dialog's second file type, and the program again at larger scales.
#include "testdesktop.h"

#include "sitecsv.h"
#include "xinput.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <algorithm>

namespace {

const QString continueWay = "\n同じ条件のまま「取得」を押すと、続きから取得できます。";

Layouts::MessageBoxLook notice(const QString &caption, const QString &text)
{
    return {QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok, {{QMessageBox::Ok, "OK"}}};
}

} // namespace

// After a run the keyboard is the window's: Tab goes round its controls and
// back, and the Menu key opens its own menu from each, not one of a hidden page.
void TestDesktop::keyboardStaysWithTheWindow()
{
    Windows seen;
    XWindow main = named(look(), mainCaption);
    QVERIFY(waitForFocus(main));
    QVERIFY(XInput::moveMouse(QPoint(1, 1))); // nothing under the pointer lights up

    // Tab by Tab the focus goes from 取得 round the controls and back to it; a
    // hidden page that had the keyboard would keep every Tab for itself.
    const QImage start = screenshot(main.client);
    QImage before = start;
    int tabs = 0, moved = 0;
    bool roundAgain = false;
    while (!roundAgain && tabs < 40) {
        QVERIFY(XInput::key("Tab"));
        ++tabs;
        QImage now;
        // A control without a text may show its focus hardly at all.
        waitFor(
            [&](const Windows &) {
                now = screenshot(main.client);
                return now != before;
            },
            &seen, 2000);
        moved += now != before;
        roundAgain = now == start;
        before = now;
        // The Menu key opens the window's menu from every control, and Escape
        // leaves the focus where it was.
        QVERIFY(XInput::key("Menu"));
        QVERIFY2(waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000),
                 qPrintable(QString("no menu after %1 Tabs").arg(tabs)));
        QVERIFY(XInput::key("Escape"));
        QVERIFY(waitFor([&](const Windows &w) { return popups(w) == 0 && screenshot(main.client) == now; }, &seen, 5000));
    }
    QVERIFY2(roundAgain, qPrintable(QString("%1 Tabs did not lead back to 取得").arg(tabs)));
    QVERIFY2(tabs > 5 && moved >= tabs / 2, qPrintable(QString("%1 of %2 Tabs were seen").arg(moved).arg(tabs)));

    QVERIFY(XInput::key("Menu"));
    QVERIFY(waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000));
    const auto menu = std::find_if(seen.begin(), seen.end(), [](const XWindow &w) { return w.popup; });
    QCOMPARE(menu->client.size(), Layouts::contextMenu().size);
    QVERIFY(XInput::key("Escape"));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// Enter on either question that stops a run answers いいえ: the run goes on.
// はい stops it, and the message says what it left and how to go on.
void TestDesktop::strayEnterStopsNothing()
{
    QVERIFY(serve(smallDirectory));
    // A run long enough for three questions, however slowly the machine answers.
    const QString prefecture = choosePrefecture(30);
    QVERIFY(!prefecture.isEmpty());
    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath("stopped.csv");
    QVERIFY(saveAs(save, csvPath));
    QVERIFY(runGoesOn());

    const QString cancelText = "取得処理を終了します。\nよろしいですか？";
    const QString closeText = "取得処理の実行中ですが終了しますか？";
    const Layouts::MessageBox cancelTwin = Layouts::messageBox(question(stopCaption, cancelText, QMessageBox::No));
    XWindow box;
    Windows seen;
    const XWindow main = named(look(), mainCaption);
    const int titleHeight = main.client.top() - main.frame.top();
    const QPoint closeBox(main.frame.right() - titleHeight / 2, main.frame.top() + titleHeight / 2);
    for (const QString &text : {cancelText, closeText}) {
        // キャンセル, or the close box that openbox draws.
        QVERIFY(XInput::click(text == cancelText ? onMainWindow(ui->btnCancel->geometry().center()) : closeBox));
        QVERIFY(waitForBox(stopCaption, &box));
        // いいえ is drawn as the default; a twin with はい as the default differs.
        QVERIFY(showsTwin(box, Layouts::messageBox(question(stopCaption, text, QMessageBox::No)),
                          Layouts::messageBox(question(stopCaption, text, QMessageBox::Yes))));
        QVERIFY(XInput::key("Return"));
        QVERIFY(waitForCaptions({mainCaption}, &seen));
        QVERIFY(runGoesOn());
    }

    QVERIFY(XInput::click(onMainWindow(ui->btnCancel->geometry().center())));
    QVERIFY(waitForBox(stopCaption, &box));
    QVERIFY(XInput::click(box.client.topLeft() + cancelTwin.buttons[QMessageBox::Yes].center()));
    XWindow end;
    QVERIFY(waitForEndBox(cancelledCaption, &end));
    const qsizetype written = writtenRows(csvPath).size();
    QVERIFY(written > 0);
    QVERIFY(showsTwin(end,
                      Layouts::messageBox(notice(cancelledCaption,
                                                 "取得処理を中断しました。" + savedNote(csvPath, written) + continueWay)),
                      Layouts::messageBox(notice(cancelledCaption,
                                                 "取得処理を中断しました。" + savedNote(csvPath, written + 1) + continueWay))));
    QVERIFY(statusShows(QString("中断: %1行, 読み込めなかったページ 0件").arg(lines(written)),
                        "取得処理を中断しています。しばらくお待ちください。"));
    QVERIFY(XInput::key("Return"));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QCOMPARE(writtenRows(csvPath), ExpectedCsvRows(*site, 0, {0}, {prefecture}).mid(0, written));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// キャンセル's question, left open until the run ends, closes with it: the end
// message stands alone over the window, and after it nothing is left to answer.
void TestDesktop::questionLeftOpenAtTheEnd()
{
    QVERIFY(serve(smallDirectory));
    const QString prefecture = choosePrefecture(5);
    QVERIFY(!prefecture.isEmpty());
    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath("question-left-open.csv");
    QVERIFY(saveAs(save, csvPath));
    XWindow box;
    QVERIFY(XInput::click(onMainWindow(ui->btnCancel->geometry().center())));
    QVERIFY(waitForBox(stopCaption, &box));

    XWindow end;
    QVERIFY(waitForEndBox(endCaption, &end));
    QVERIFY(XInput::key("Escape"));
    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen, 10000));
    QCOMPARE(writtenRows(csvPath), ExpectedCsvRows(*site, 0, {0}, {prefecture}));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// Maximised, the window gives the lists the room: the area list shows its
// last prefecture, which it had to scroll to before. Restored, it is back in its place.
void TestDesktop::mainWindowGrows()
{
    Windows seen;
    XWindow main = named(look(), mainCaption);
    const QRect before = main.frame;
    const int titleHeight = main.client.top() - main.frame.top();
    const int last = ui->clstArea->count() - 1;
    QVERIFY(!Layouts::rowVisible(ui->clstArea, last));

    mainWindow = XWindow(); // it leaves its place now, as asked
    QVERIFY(XInput::doubleClick(QPoint(main.frame.center().x(), main.frame.top() + titleHeight / 2)));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QVERIFY(waitFor(
        [&](const Windows &w) {
            const QRect now = named(w, mainCaption).frame;
            return now.width() > screen.width() * 9 / 10 && now.height() > screen.height() * 9 / 10;
        },
        &seen, 10000));
    QVERIFY(XInput::moveMouse(QPoint(1, 1)));
    main = named(seen, mainCaption);
    layout->resize(main.client.size());
    QVERIFY(Layouts::rowVisible(ui->clstArea, last));
    auto row = [this](int index) {
        const QRect rect = ui->clstArea->visualItemRect(ui->clstArea->item(index));
        return QRect(ui->clstArea->viewport()->mapTo(layout.get(), rect.topLeft()), rect.size());
    };
    const QImage expected = layout->grab(row(last)).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(differingPixels(expected, layout->grab(row(last - 1)).toImage().convertToFormat(QImage::Format_RGB32)) > 0);
    QImage shown;
    const bool showsLast = waitFor(
        [&](const Windows &) {
            shown = screenshot(row(last).translated(main.client.topLeft()));
            return differingPixels(shown, expected) == 0;
        },
        &seen, 10000);
    if (!showsLast) {
        shown.save(QDir::current().filePath("last-row-shown.png"));
        expected.save(QDir::current().filePath("last-row-expected.png"));
    }
    QVERIFY(showsLast);

    QVERIFY(XInput::doubleClick(QPoint(main.frame.center().x(), main.frame.top() + titleHeight / 2)));
    QVERIFY(waitFor([&](const Windows &w) { return named(w, mainCaption).frame == before; }, &seen, 10000));
    mainWindow = named(seen, mainCaption);
    layout->resize(mainWindow.client.size());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// The save dialog's second file type, chosen with the mouse, writes UTF-8 after
// a byte-order mark, 𠮷 kept; the next save dialog offers it, so that saving
// at once writes UTF-8 again.
void TestDesktop::utf8FileTypeInTheSaveDialog()
{
    const QString prefecture = choosePrefecture(2);
    QVERIFY(!prefecture.isEmpty());
    QVERIFY(serve(WithVariantNames(smallDirectory, {prefecture})));
    QVERIFY(tickOnly(prefecture));
    const QList<QStringList> expected = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    QCOMPARE(std::count_if(expected.cbegin(), expected.cend(),
                           [](const QStringList &row) { return row.at(4).startsWith(QStringLiteral("𠮷田")); }),
             1);
    for (const bool chosen : {true, false}) {
        const QString csvPath = QDir(outputFolder.path()).filePath(chosen ? "utf8-chosen.csv" : "utf8-offered.csv");
        XWindow save;
        QVERIFY(openSaveDialog(&save));
        Windows seen;
        QVERIFY(XInput::key("ctrl+a") && XInput::type(csvPath));
        QVERIFY(waitFor([](const Windows &w) { return captions(w) == sorted({mainCaption, saveCaption}) && popups(w) == 0; },
                        &seen, 10000));
        if (chosen) {
            // The box's list opens over it; the second type is one row down.
            QVERIFY(XInput::click(save.client.topLeft() + Layouts::fileTypeBox(save.client.size())));
            QVERIFY(waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000));
            QVERIFY(XInput::key("Down") && XInput::key("Return"));
            QVERIFY(waitFor([](const Windows &w) { return popups(w) == 0; }, &seen, 10000));
        }
        QVERIFY(XInput::click(save.client.topLeft() + Layouts::saveButton(save.client.size())));
        XWindow end;
        QVERIFY(waitForEndBox(endCaption, &end));
        QVERIFY(XInput::click(end.client.topLeft()
                              + Layouts::messageBox(endQuestion(endText(csvPath, expected.size()))).buttons[QMessageBox::No].center()));
        QVERIFY(waitForCaptions({mainCaption}, &seen));
        QFile file(csvPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.read(3) == "\xEF\xBB\xBF", qPrintable(csvPath));
        QCOMPARE(writtenRows(csvPath), expected);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

void TestDesktop::largerScales_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("2") << "2";
}

// The program started again at a larger scale, driven by the keyboard alone:
// the main window, the save dialog, the end message, the menu and the check
// window each wholly on the screen. Their pictures go to the working folder.
void TestDesktop::largerScales()
{
    QFETCH(QString, scale);
    DesktopSession::stop(program);
    mainWindow = XWindow();
    QVERIFY(startProgram(scale));
    Windows seen;
    QList<QImage> pictures;
    XWindow main;
    QVERIFY(drawn(mainCaption, &main, &pictures.emplace_back()));
    QVERIFY(onScreen(main));

    // A run of the conditions the last start left, with 取得's mnemonic.
    QVERIFY(XInput::key("alt+r"));
    QVERIFY(waitForCaptions({mainCaption, saveCaption}, &seen, 10000));
    XWindow save = named(seen, saveCaption);
    QVERIFY(waitForFocus(save));
    QVERIFY(drawn(saveCaption, &save, &pictures.emplace_back()));
    QVERIFY(onScreen(save));
    pictures.removeLast(); // the README has no picture of Qt's own dialog either
    QVERIFY(XInput::key("ctrl+a"));
    QVERIFY(XInput::type(QDir(outputFolder.path()).filePath("scale-" + scale + ".csv")));
    QVERIFY(waitForCaptions({mainCaption, saveCaption}, &seen, 10000));
    QVERIFY(XInput::key("Return"));
    XWindow end;
    QVERIFY(waitForEndBox(endCaption, &end));
    QVERIFY(drawn(endCaption, &end, &pictures.emplace_back()));
    QVERIFY(onScreen(end));
    QVERIFY(XInput::key("Escape"));
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    // The check window by the Menu key and the entry's mnemonic.
    QVERIFY(XInput::key("Menu"));
    QVERIFY(waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000));
    const auto menu = std::find_if(seen.begin(), seen.end(), [](const XWindow &w) { return w.popup; });
    QVERIFY(onScreen(*menu));
    QVERIFY(XInput::key("d"));
    QVERIFY(waitForCaptions({mainCaption, accessCaption}, &seen));
    XWindow access;
    QVERIFY(drawn(accessCaption, &access, &pictures.emplace_back()));
    QVERIFY(onScreen(access));
    QVERIFY(XInput::key("Escape"));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY(inRow(pictures).save(QDir::current().filePath("scale-" + scale + ".png")));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}
