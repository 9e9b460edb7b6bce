#include "mainwindow.h"

#include "accesscheckwindow.h"
#include "comparedialog.h"
#include "conditionspanel.h"
#include "currentdesktop.h"
#include "runcontrols.h"
#include "windowlook.h"
#include "run/acquisitionrun.h"
#include "shell/userdialogs.h"
#include "shell/windowconversation.h"
#include "shell/windowsettings.h"
#include "webengine/browserprofile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// The first size, where every control sits where it always did.
constexpr QSize firstWindowSize(388, 391);
// The smallest: on a low screen (a large scale) the lists give way, then the conditions scroll.
constexpr QSize minimumWindowSize(388, 150);

} // namespace

MainWindow::MainWindow(const QString &programFolder, UserDialogs &dialogs, BrowserProfile *profile,
                       BrowserFactory browsers, QWidget *parent)
    : QWidget(parent)
    , dialogs(dialogs)
    , files(ConditionsFiles::of(programFolder))
    , origin(ReadDirectoryOrigin(files))
    , unusableOrigin(UnusableDirectoryOrigin(files))
    , profile(profile)
    , browsers(std::move(browsers))
{
    setWindowTitle("Lodorin");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(windowFont(12));
    drawThroughOpenGLFromTheStart(this);
    // The conditions first: the keyboard's first stop in the window is theirs.
    conditions = new ConditionsPanel(programFolder, this);
    controls = new RunControls(this);
    // The run's buttons come after the conditions, クリア between them.
    setTabOrder(conditions->lastInTabOrder(), controls->startButton());
    setTabOrder(controls->startButton(), conditions->clearButton());
    setTabOrder(conditions->clearButton(), controls->cancelButton());
    layOutControls();

    connect(conditions, &ConditionsPanel::areasUnreadable, this, &MainWindow::endForDatabase);
    connect(conditions->clearButton(), &QPushButton::clicked, this, &MainWindow::clearConditions);
    connect(controls->startButton(), &QPushButton::clicked, this, &MainWindow::startRun);
    connect(controls->cancelButton(), &QPushButton::clicked, this, &MainWindow::cancelRun);

    accessCheckAction = new QAction("アクセス制限確認(&D)", this);
    compareAction = new QAction("前回の取得結果と比較(&C)...", this);
    connect(accessCheckAction, &QAction::triggered, this, &MainWindow::openAccessCheck);
    connect(compareAction, &QAction::triggered, this, &MainWindow::compareCollections);

    setMinimumSize(minimumWindowSize);
    resize(firstWindowSize);
    placeKept = restorePlace();
    // Whatever a hidden page does, the keyboard comes back to the controls.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now && inHiddenPage(now))
            takeFocusBack(old);
    });
}

// The run goes before its browsers, which are children of this window, as
// the access-check window is; the profile (owned by the caller) outlives them all.
MainWindow::~MainWindow()
{
    conversation.reset();
    run.reset();
    restoreCursor();
}

AcquisitionRun &MainWindow::acquisitionRun()
{
    if (!run) {
        BrowserMaker make = browsers(this, origin);
        run = std::make_unique<AcquisitionRun>(
            [this, make](RequestGate &gate) {
                const auto made = make(gate);
                keepHiddenPagesOutOfReach();
                return made;
            },
            origin);
        run->setProgressRecords(files.progressRecords());
        conversation = std::make_unique<WindowConversation>(*run, *this, dialogs);
        connect(conversation.get(), &WindowConversation::fileTypeChosen, conditions, &ConditionsPanel::setFileType);
    }
    return *run;
}

const ConditionsFiles &MainWindow::conditionsFiles() const
{
    return files;
}

// At the first size every control sits where it always did; what the
// window grows by goes to the lists, and to the area box's width. Below it
// the lists give way, then the conditions scroll; the status line and the
// bar stay at the bottom in sight.
void MainWindow::layOutControls()
{
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addLayout(conditions->makeClassColumn(), 1);
    left->addSpacing(8);
    left->addLayout(controlRow({{controls->startButton(), 0}, {conditions->clearButton(), 1}}));
    left->addSpacing(1);
    left->addWidget(controls->cancelButton());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 10, 7, 0);
    body->setSpacing(8);
    body->addLayout(left);
    body->addLayout(conditions->makeAreaColumn(), 1);

    auto *status = new QHBoxLayout;
    status->setContentsMargins(8, 0, 7, 0);
    status->addWidget(controls->statusLine());

    auto *conditionsArea = new QScrollArea(this);
    conditionsArea->setObjectName("conditionsArea");
    conditionsArea->setFrameShape(QFrame::NoFrame);
    conditionsArea->setFocusPolicy(Qt::NoFocus);
    conditionsArea->setWidgetResizable(true);
    auto *bodyWidget = new QWidget;
    bodyWidget->setLayout(body);
    conditionsArea->setWidget(bodyWidget);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(conditionsArea, 1);
    window->addSpacing(3);
    window->addLayout(status);
    window->addSpacing(2);
    window->addWidget(controls->progressBar());
}

void MainWindow::comeForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    for (QWidget *window : {static_cast<QWidget *>(this), front})
        MoveToCurrentDesktop(window->windowHandle());
    front->raise();
    front->activateWindow();
}

bool MainWindow::restorePlace()
{
    const QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    // Qt puts a window back on a screen that shows it, no larger than it, should the screens have changed.
    return restoreGeometry(settings.value("Window/Geometry").toByteArray());
}

// At a large scale the first size may be taller than the screen. The window
// manager's frame is not known before the window is mapped: a title bar of
// the style's height stands for it.
void MainWindow::fitScreen()
{
    const QScreen *on = screen();
    if (!on)
        return;
    resize(fittedToScreen(this, on, QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this))));
}

// Nothing is said when this cannot be written: the window only opens at its first size and place.
void MainWindow::savePlace()
{
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    settings.setValue("Window/Geometry", saveGeometry());
}

AccessCheckWindow *MainWindow::accessCheckWindow()
{
    if (!accessCheck) {
        Q_ASSERT(profile);
        accessCheck = new AccessCheckWindow(profile->accessCheck(), origin, this);
        accessCheck->setObjectName("accessCheckWindow");
    }
    return accessCheck;
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
}

void MainWindow::showContextMenu(const QPoint &at)
{
    QMenu menu(this);
    menu.setSeparatorsCollapsible(false);
    menu.addSeparator();
    menu.addAction(accessCheckAction);
    menu.addAction(compareAction);
    menu.exec(at);
}

// The hidden pages are views inside this window that its user never sees: a
// page that takes the focus (a script's focus(), a new page) would keep every
// key, Tab and the Menu key included, and show the engine's own English menu.
void MainWindow::keepHiddenPagesOutOfReach()
{
    for (QWebEngineView *view : findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly)) {
        if (view->contextMenuPolicy() == Qt::CustomContextMenu)
            continue;
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this] { showContextMenu(mapToGlobal(rect().center())); });
        // The engine puts a widget of its own into the view for each page it draws.
        view->installEventFilter(this);
        for (QWidget *inner : view->findChildren<QWidget *>())
            inner->setFocusPolicy(Qt::NoFocus);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        if (auto *inner = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            inner->setFocusPolicy(Qt::NoFocus);
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::inHiddenPage(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() == this && qobject_cast<const QWebEngineView *>(w))
            return true;
    }
    return false;
}

void MainWindow::takeFocusBack(QWidget *from)
{
    QWidget *to = controls->keyboardHome();
    if (from && from->window() == this && !inHiddenPage(from) && from->isEnabled() && from->isVisible()
        && from->focusPolicy() != Qt::NoFocus)
        to = from;
    to->setFocus(Qt::OtherFocusReason);
}

void MainWindow::openAccessCheck()
{
    if (isRunning()) {
        dialogs.tell("データ取得中はアクセス制限の確認はできません。", "しばらくお待ちください。");
        return;
    }
    if (!originUsable())
        return;
    AccessCheckWindow *window = accessCheckWindow();
    window->exec();
    if (window->checkResult == AccessCheckResult::ClosedAfterThirdPage)
        dialogs.tell("ページの読み込みに失敗しました。\n" + window->closingReason(), "ページ確認エラー");
}

// The run's file is not whole until the run ends; the site is not needed.
void MainWindow::compareCollections()
{
    if (isRunning()) {
        dialogs.tell("データ取得中は取得結果の比較はできません。", "しばらくお待ちください。");
        return;
    }
    CompareDialog dialog(dialogs, files.progressRecords(), [this](const QString &path) { openFile(path); }, this);
    dialog.setObjectName("compareDialog");
    dialog.exec();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!startUpQueued) {
        startUpQueued = true;
        // Before it is mapped, now that its screen is known.
        if (!placeKept)
            fitScreen();
        QTimer::singleShot(0, this, &MainWindow::startUp);
    }
}

void MainWindow::startUp()
{
    if (!conditions->areasReadable()) {
        endForDatabase();
        return;
    }
    conditions->apply(ReadConditions(files));
    // A control that shows its focus, so the keyboard is seen to be at work
    // from the start; only once shown, since Qt forgets what was given before.
    controls->showFocusOnStart();
    emit conditionsApplied();
    originUsable();
}

void MainWindow::endForDatabase()
{
    dialogs.tell(AreaDatabase::unreadableText(), "設定エラー");
    // The program ends here without the question or the saves of a close.
    endingWithoutSave = true;
    close();
}

bool MainWindow::originUsable()
{
    if (!unusableOrigin)
        return true;
    // Said, not replaced by the built-in address: the user meant another directory.
    dialogs.tell(UnusableOriginMessage(*unusableOrigin), "設定エラー");
    return false;
}

void MainWindow::clearConditions()
{
    if (!dialogs.ask("設定した条件を初期化します。\nよろしいですか？", "変更確認"))
        return;
    controls->clearStatus();
    conditions->reset();
}

// The run itself decides: while its last message is open the window still
// shows the running state, but there is nothing left to stop.
bool MainWindow::isRunning() const
{
    return run && run->isRunning();
}

void MainWindow::closeConfirmed()
{
    closeAllowed = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (endingWithoutSave || mayClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

bool MainWindow::mayClose()
{
    if (isRunning()) {
        // A termination while the question is open confirms the close as well.
        // いいえ is the default: a stray Enter must not end hours of work.
        if (!closeAllowed && !dialogs.ask("取得処理の実行中ですが終了しますか？", "終了確認", true) && !closeAllowed)
            return false;
        run->stopForClose();
        controls->cancelButton()->setEnabled(false);
    }
    closeAllowed = false;
    saveConditions();
    savePlace();
    return true;
}

void MainWindow::saveConditions()
{
    if (const Saved saved = WriteConditions(files, conditions->conditions()); !saved)
        dialogs.tell("検索条件を保存できませんでした。\n" + files.user + ": " + saved.error, "Error");
}

void MainWindow::startRun()
{
    if (!originUsable())
        return;
    const RunRequest request = conditions->request();
    acquisitionRun();
    conversation->start(request);
}

void MainWindow::cancelRun()
{
    if (conversation)
        conversation->cancel();
}

void MainWindow::showRunning(const QString &status)
{
    if (!cursorSet) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        cursorSet = true;
    }
    controls->takeKeyboard();
    conditions->setEnabled(false);
    controls->showRunning(status);
    repaint();
}

void MainWindow::restoreCursor()
{
    if (cursorSet) {
        QGuiApplication::restoreOverrideCursor();
        cursorSet = false;
    }
}

void MainWindow::showIdle()
{
    restoreCursor();
    conditions->setEnabled(true);
    controls->showIdle();
}

void MainWindow::showStatus(const QString &text)
{
    controls->showStatus(text);
}

void MainWindow::showProgress(int value, int maximum)
{
    controls->showProgress(value, maximum);
}

void MainWindow::showTimeLeft(const QString &text)
{
    controls->showTimeLeft(text);
}

void MainWindow::beep()
{
    QApplication::beep();
}

void MainWindow::flash()
{
    // Until the user activates the window, however long the run's end goes unseen.
    QApplication::alert(this, 0);
}

void MainWindow::notify(const QString &summary, const QString &body)
{
    notification.show(summary, body);
}

void MainWindow::openFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
