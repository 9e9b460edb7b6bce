#pragma once

// The main window in a program folder of its own, with the real area
// database, as the window's tests make and work it.
#include "fakebrowser.h"
#include "mainwindowcontrols.h"
#include "scripteddialogs.h"
#include "shell/checklistbox.h"
#include "shell/mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class WindowFixture
{
protected:
    // Before each test: a program folder with the real database, and the user's configuration in it.
    void makeFolder()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(folder->path()).mkdir("db"));
        QVERIFY(QFile::copy(LODORIN_AREA_DB, folder->filePath("db/bnx_data.db")));
        // The user's configuration folder, one of each test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder->filePath("config")));
        dialogs = std::make_unique<ScriptedDialogs>();
    }

    // After each test: the window first, the folder last.
    void removeAll()
    {
        ui.reset();
        window.reset();
        dialogs.reset();
        folder.reset();
    }

    void makeWindow()
    {
        window = std::make_unique<MainWindow>(folder->path(), *dialogs, nullptr, BrowserFactory());
        ui = std::make_unique<MainWindowControls>(window.get());
        QSignalSpy applied(window.get(), &MainWindow::conditionsApplied);
        window->show();
        QVERIFY(applied.wait(5000));
    }

    // The window whose runs use list and detail and note the window that hosts them.
    void makeWindowWithBrowsers(FakeBrowser &list, FakeBrowser &detail, QList<QWidget *> &hosts)
    {
        BrowserFactory browsers = [&](QWidget *host, const QUrl &) -> BrowserMaker {
            return [&, host](RequestGate &) {
                hosts << host;
                return std::pair<Browser *, Browser *>{&list, &detail};
            };
        };
        window = std::make_unique<MainWindow>(folder->path(), *dialogs, nullptr, browsers);
        ui = std::make_unique<MainWindowControls>(window.get());
        QSignalSpy applied(window.get(), &MainWindow::conditionsApplied);
        window->show();
        QVERIFY(applied.wait(5000));
    }

    // Ticks a class and an area, answers the save dialog and presses the start button.
    void startRun()
    {
        ui->clstCtgr->setChecked(0, true);
        ui->clstArea->setChecked(12, true);
        dialogs->fileNames.enqueue(folder->filePath("out.csv"));
        ui->btnAction->click();
    }

    QString userIni() const
    {
        return folder->filePath("config/lodorin/bnx.ini");
    }

    // The user's conditions file, as the user or an earlier start left it.
    void writeIni(const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(userIni()).path()));
        QFile file(userIni());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray readIni() const
    {
        QFile file(userIni());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void userToggles(CheckListBox *list, int row)
    {
        QListWidgetItem *item = list->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    static void userChooses(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowControls> ui;
};
