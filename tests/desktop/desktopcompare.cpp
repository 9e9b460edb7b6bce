// The compare dialog as the user meets it: from the context menu, with its
// captions compared to a twin made here, closed; then two collections chosen
// through its file dialogs and compared.
#include "testdesktop.h"

#include "changes/comparefiles.h"
#include "xinput.h"

#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>

namespace {

} // namespace

bool TestDesktop::chooseFromContextMenu(QPoint Layouts::Menu::*entry)
{
    // A right click between the two lists, where no control is.
    const QPoint gap((ui->clstCtgr->geometry().right() + ui->clstArea->geometry().left()) / 2,
                     ui->clstArea->geometry().center().y());
    if (!XInput::click(onMainWindow(gap), 3))
        return false;
    Windows seen;
    if (!waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000)) {
        qWarning() << "no context menu";
        return false;
    }
    const auto menu = std::find_if(seen.begin(), seen.end(), [](const XWindow &w) { return w.popup; });
    const Layouts::Menu expected = Layouts::contextMenu();
    if (menu->client.size() != expected.size) {
        qWarning() << "the context menu is" << menu->client.size() << "rather than" << expected.size;
        return false;
    }
    return XInput::click(menu->client.topLeft() + expected.*entry);
}

bool TestDesktop::openCompareDialog(XWindow *dialog)
{
    Windows seen;
    if (!chooseFromContextMenu(&Layouts::Menu::compare) || !waitForCaptions({mainCaption, compareCaption}, &seen))
        return false;
    *dialog = named(seen, compareCaption);
    // Away from the buttons, which the mouse would light up.
    return overMainWindow(*dialog) && waitForFocus(*dialog) && XInput::moveMouse(QPoint(1, 1));
}

bool TestDesktop::showsCompareTwin(const XWindow &dialog, const Layouts::Dialog &twin, const Layouts::Dialog &nearMiss)
{
    return showsImage(dialog, twin.image, nearMiss.image, twin.fields, QStringLiteral("compare dialog"));
}

bool TestDesktop::browseTo(const XWindow &dialog, const QString &button, const QString &caption, const QString &path)
{
    Windows seen;
    if (!XInput::click(dialog.client.topLeft() + Layouts::compareDialog().controls[button].center())
        || !waitForCaptions({mainCaption, compareCaption, caption}, &seen, 10000))
        return false;
    const XWindow files = named(seen, caption);
    // Enter also takes a name the completion list still offers.
    return overMainWindow(files) && waitForFocus(files) && XInput::key("ctrl+a") && XInput::type(path)
           && XInput::key("Return") && waitForCaptions({mainCaption, compareCaption}, &seen, 10000)
           && waitForFocus(dialog);
}

// Every caption as the program's own; キャンセル closes the dialog and writes nothing.
void TestDesktop::compareDialogFromContextMenu()
{
    const QStringList before = QDir(outputFolder.path()).entryList(QDir::Files);
    XWindow dialog;
    QVERIFY(openCompareDialog(&dialog));
    const Layouts::Dialog twin = Layouts::compareDialog();
    QCOMPARE(dialog.client.size(), twin.image.size());
    QVERIFY(showsCompareTwin(dialog, twin, Layouts::compareDialog("Browse...")));

    QVERIFY(XInput::click(dialog.client.topLeft() + twin.controls["btnCancel"].center()));
    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QCOMPARE(QDir(outputFolder.path()).entryList(QDir::Files), before);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// The two files chosen with 参照..., the change list under the name offered
// beside the later one, the counts in the program's message, No to opening it.
void TestDesktop::compareTwoCollections()
{
    const QString fixtures = QStringLiteral(LODORIN_FIXTURES);
    const QDir out(outputFolder.path());
    const QString earlier = out.filePath("earlier.csv");
    const QString later = out.filePath("later.csv");
    const QString changes = out.filePath("later_変更.csv");
    for (const QString &path : {earlier, later, changes})
        QFile::remove(path);
    QVERIFY(QFile::copy(fixtures + "/lawyers_earlier.csv", earlier));
    QVERIFY(QFile::copy(fixtures + "/lawyers_later.csv", later));
    // What the comparison finds, made here beside.
    const CompareResult direct = CompareFiles({earlier, later, out.filePath("direct.csv"), {}});
    QVERIFY(std::holds_alternative<CompareSuccess>(direct));
    const CompareSuccess &found = std::get<CompareSuccess>(direct);

    XWindow dialog;
    QVERIFY(openCompareDialog(&dialog));
    QVERIFY(browseTo(dialog, "btnEarlier", earlierFileCaption, earlier));
    QVERIFY(browseTo(dialog, "btnLater", laterFileCaption, later));
    QVERIFY(XInput::click(dialog.client.topLeft() + Layouts::compareDialog().controls["btnCompare"].center()));

    XWindow box;
    QVERIFY(waitForEndBox(endCaption, &box));
    const QString text = QString("取得結果の比較が完了しました。\n新規 %1件、抹消 %2件、変更 %3件\n変更一覧を開きますか？")
                             .arg(found.added)
                             .arg(found.removed)
                             .arg(found.changed);
    const Layouts::MessageBox twin = Layouts::messageBox(endQuestion(text));
    QVERIFY(showsTwin(box, twin, Layouts::messageBox(endQuestion(endText(QString(), 0)))));
    QVERIFY(XInput::click(box.client.topLeft() + twin.buttons[QMessageBox::No].center()));
    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    QCOMPARE(FileBytes(changes), FileBytes(fixtures + "/changes_lawyers.csv"));
    QCOMPARE(FileBytes(changes), FileBytes(out.filePath("direct.csv")));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}
