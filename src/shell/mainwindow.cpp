#include "mainwindow.h"

#include "checklistbox.h"
#include "windowlook.h"
#include "accesscheckwindow.h"
#include "comparedialog.h"
#include "webengine/browserprofile.h"
#include "extraction/texthelpers.h"
#include "run/acquisitionrun.h"
#include "run/conditionsfile.h"
#include "run/choices.h"
#include "shell/userdialogs.h"
#include "shell/windowconversation.h"
#include "shell/windowsettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

template<typename T>
T *named(T *widget, const QString &name, QSize fixed = QSize())
{
    widget->setObjectName(name);
    if (fixed.isValid())
        widget->setFixedSize(fixed);
    return widget;
}

// The smallest size, the window's first.
constexpr QSize minimumWindowSize(388, 391);

} // namespace

MainWindow::MainWindow(const QString &programFolder, UserDialogs &dialogs, BrowserProfile *profile, BrowserFactory browsers,
                   QWidget *parent)
    : QWidget(parent)
    , programFolder(programFolder)
    , dialogs(dialogs)
    , areaDb(AreaDatabase::besideProgram(programFolder))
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
    createControls();
    layOutControls();
    accessCheckAction = new QAction("アクセス制限確認(&D)", this);
    compareAction = new QAction("前回の取得結果と比較(&C)...", this);
    connect(accessCheckAction, &QAction::triggered, this, &MainWindow::openAccessCheck);
    connect(compareAction, &QAction::triggered, this, &MainWindow::compareCollections);
    setMinimumSize(minimumWindowSize);
    resize(minimumWindowSize);
    restorePlace();
    // Whatever a hidden page does, the keyboard comes back to the controls.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now && inHiddenPage(now))
            takeFocusBack(old);
    });
    useTaskbar = true;
    showProgress(0, 0);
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
        connect(conversation.get(), &WindowConversation::fileTypeChosen, this,
                [this](CsvEncoding encoding) { fileType = encoding; });
    }
    return *run;
}

const ConditionsFiles &MainWindow::conditionsFiles() const
{
    return files;
}

void MainWindow::createControls()
{
    lblStatus = named(new QLabel(QString(2, QChar(0x3000)), this), "lblStatus");
    lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long status is cut at the left rather than widening the window.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblStatus->setFixedHeight(12);

    btnAction = named(new QPushButton("取得 (&R)", this), "btnAction", QSize(82, 31));
    btnClear = named(new QPushButton("クリア (&C)", this), "btnClear", QSize(82, 31));

    chkCtgr = named(new QCheckBox(this), "chkCtgr", QSize(17, 17));
    cmbCtgr = named(new QComboBox(this), "cmbCtgr", QSize(138, 20));
    cmbCtgr->addItems({"弁護士情報の取得", "法人情報の取得"});

    clstCtgr = named(new CheckListBox(this), "clstCtgr");
    clstCtgr->setFixedWidth(165);
    clstCtgr->setMinimumHeight(52);
    clstCtgr->setFont(windowFont(13));
    clstCtgr->setItems(MemberClassNames(CsvMode::Lawyer));

    grp01 = named(new QGroupBox(" 出力順序 ", this), "grp01", QSize(165, 139));
    for (int n = 0; n < 6; ++n) {
        rdSort[n] = named(new QRadioButton(SortOrderNames().at(n), grp01), QStringLiteral("rdSort%1").arg(n + 1));
        rdSort[n]->setGeometry(12, 18 + 19 * n, 135, 17);
    }
    rdSort[0]->setChecked(true);

    btnCancel = named(new QPushButton("キャンセル (&C)", this), "btnCancel", QSize(165, 31));
    btnCancel->setEnabled(false);

    chkArea = named(new QCheckBox("地域選択 : ", this), "chkArea", QSize(77, 17));
    cmbArea = named(new QComboBox(this), "cmbArea");
    cmbArea->setMinimumWidth(113);
    cmbArea->setFixedHeight(20);
    cmbArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The area database is the one source of the prefectures; one that cannot
    // be read is told of once the window is shown.
    const QStringList prefectures = areaDb.areaNames(0).value_or(QStringList());
    cmbArea->addItem("（全都道府県）");
    cmbArea->addItems(prefectures);
    cmbArea->setMaxVisibleItems(30);

    clstArea = named(new CheckListBox(this), "clstArea");
    clstArea->setMinimumSize(200, 324);
    clstArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    clstArea->setFont(windowFont(13));
    clstArea->setItems(prefectures);

    prgBar = named(new QProgressBar(this), "prgBar");
    prgBar->setFixedHeight(16);
    prgBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    prgBar->setTextVisible(false);
    prgBar->setAlignment(Qt::AlignCenter);
    prgBar->setRange(0, 100);
    prgBar->setValue(0);

    grp02 = named(new QGroupBox(" 開始位置の指定 ", this), "grp02", QSize(165, 47));
    lblCount = named(new QLabel("件目付近から", grp02), "lblCount");
    lblCount->setGeometry(87, 22, 70, 12);
    chkCount = named(new QCheckBox(grp02), "chkCount");
    chkCount->setGeometry(12, 20, 17, 17);
    edtCount = named(new QLineEdit(grp02), "edtCount");
    edtCount->setGeometry(31, 18, 50, 20);
    edtCount->setAlignment(Qt::AlignRight);
    edtCount->setMaxLength(6);
    edtCount->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), edtCount));
    edtCount->setInputMethodHints(Qt::ImhDigitsOnly);
    edtCount->setEnabled(false);
    // The window's menu here too, where the Menu key is pressed as anywhere else.
    edtCount->setContextMenuPolicy(Qt::NoContextMenu);
    lblCount->setEnabled(false);

    setTabOrder(chkCtgr, cmbCtgr);
    setTabOrder(cmbCtgr, clstCtgr);
    setTabOrder(clstCtgr, rdSort[0]);
    for (int n = 1; n < 6; ++n)
        setTabOrder(rdSort[n - 1], rdSort[n]);
    setTabOrder(rdSort[5], chkCount);
    setTabOrder(chkCount, edtCount);
    setTabOrder(edtCount, chkArea);
    setTabOrder(chkArea, cmbArea);
    setTabOrder(cmbArea, clstArea);
    setTabOrder(clstArea, btnAction);
    setTabOrder(btnAction, btnClear);
    setTabOrder(btnClear, btnCancel);

    connect(cmbCtgr, &QComboBox::activated, this, &MainWindow::cmbCtgrClick);
    connect(cmbArea, &QComboBox::activated, this, &MainWindow::cmbAreaClick);
    connect(chkCtgr, &QCheckBox::toggled, this, &MainWindow::chkCtgrClick);
    connect(chkArea, &QCheckBox::toggled, this, &MainWindow::chkAreaClick);
    connect(clstCtgr, &CheckListBox::clickCheck, this, &MainWindow::clstCtgrClickCheck);
    connect(clstArea, &CheckListBox::clickCheck, this, &MainWindow::clstAreaClickCheck);
    connect(chkCount, &QCheckBox::toggled, this, &MainWindow::chkCountClick);
    connect(btnClear, &QPushButton::clicked, this, &MainWindow::btnClearClick);
    connect(btnAction, &QPushButton::clicked, this, &MainWindow::btnActionClick);
    connect(btnCancel, &QPushButton::clicked, this, &MainWindow::btnCancelClick);
}

// At the smallest size every control sits where it always did; what the
// window grows by goes to the lists, and to the area box's width.
void MainWindow::layOutControls()
{
    struct Item
    {
        QWidget *widget;
        int before; // the space to its left
        int top = 0; // how far below the row's top it sits
    };
    auto row = [](std::initializer_list<Item> items) {
        auto *layout = new QHBoxLayout;
        layout->setSpacing(0);
        for (const Item &item : items) {
            layout->addSpacing(item.before);
            if (item.top > 0) {
                auto *column = new QVBoxLayout;
                column->setSpacing(0);
                column->addSpacing(item.top);
                column->addWidget(item.widget);
                column->addStretch();
                layout->addLayout(column);
            } else {
                layout->addWidget(item.widget);
            }
        }
        return layout;
    };

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addLayout(row({{chkCtgr, 6, 2}, {cmbCtgr, 4}}));
    left->addSpacing(4);
    left->addWidget(clstCtgr, 1);
    left->addSpacing(8);
    left->addWidget(grp01);
    left->addSpacing(7);
    left->addWidget(grp02);
    left->addSpacing(8);
    left->addLayout(row({{btnAction, 0}, {btnClear, 1}}));
    left->addSpacing(1);
    left->addWidget(btnCancel);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addLayout(row({{chkArea, 6, 2}, {cmbArea, 4}}));
    right->addSpacing(4);
    right->addWidget(clstArea, 1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 10, 7, 0);
    body->setSpacing(8);
    body->addLayout(left);
    body->addLayout(right, 1);

    auto *status = new QHBoxLayout;
    status->setContentsMargins(8, 0, 7, 0);
    status->addWidget(lblStatus);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(body, 1);
    window->addSpacing(3);
    window->addLayout(status);
    window->addSpacing(2);
    window->addWidget(prgBar);
}

void MainWindow::restorePlace()
{
    const QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    // Qt puts a window back on a screen that shows it, should the screens have changed.
    restoreGeometry(settings.value("Window/Geometry").toByteArray());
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
    QWidget *to = btnCancel->isEnabled() ? btnCancel : btnAction;
    if (from && from->window() == this && !inHiddenPage(from) && from->isEnabled() && from->isVisible()
        && from->focusPolicy() != Qt::NoFocus)
        to = from;
    to->setFocus(Qt::OtherFocusReason);
}

void MainWindow::openAccessCheck()
{
    if (btnCancel->isEnabled()) {
        dialogs.tell("データ取得中はアクセス制限の確認はできません。", "しばらくお待ちください。");
        return;
    }
    if (!OriginUsable())
        return;
    AccessCheckWindow *window = accessCheckWindow();
    window->exec();
    if (window->checkResult == AccessCheckResult::PageLoadFailed)
        dialogs.tell("ページの読み込みに失敗しました。", "ページ確認エラー");
}

// The run's file is not whole until the run ends; the site is not needed.
void MainWindow::compareCollections()
{
    if (btnCancel->isEnabled()) {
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
        QTimer::singleShot(0, this, &MainWindow::startUp);
    }
}

void MainWindow::startUp()
{
    if (!areaDb.exists() || !areaDb.areaNames(0)) {
        EndForDatabase();
        return;
    }
    LoadConditions();
    // A control that shows its focus, so the keyboard is seen to be at work
    // from the start; only once shown, since Qt forgets what was given before.
    showFocusOn(btnAction);
    emit conditionsApplied();
    OriginUsable();
}

void MainWindow::EndForDatabase()
{
    dialogs.tell(AreaDatabase::unreadableText(), "設定エラー");
    // The program ends here without the question or the saves of a close.
    endingWithoutSave = true;
    close();
}

bool MainWindow::OriginUsable()
{
    if (!unusableOrigin)
        return true;
    // Said, not replaced by the built-in address: the user meant another directory.
    dialogs.tell(UnusableOriginMessage(*unusableOrigin), "設定エラー");
    return false;
}

void MainWindow::FillCtgrList()
{
    chkCtgr->setChecked(false);
    clstCtgr->setItems(MemberClassNames(cmbCtgr->currentIndex() == 1 ? CsvMode::Corporation : CsvMode::Lawyer));
    clstCtgr->selectRow(0);
    ctgrIndex = cmbCtgr->currentIndex();
}

void MainWindow::FillAreaList()
{
    // Emptied first: a database that cannot be read leaves the list empty.
    clstArea->clear();
    const std::optional<QStringList> names = areaDb.areaNames(cmbArea->currentIndex());
    if (!names) {
        EndForDatabase();
        return;
    }
    clstArea->setItems(*names);
}

void MainWindow::cmbCtgrClick()
{
    if (cmbCtgr->currentIndex() != ctgrIndex)
        FillCtgrList();
}

void MainWindow::cmbAreaClick()
{
    FillAreaList();
    chkArea->setChecked(false);
    if (clstArea->count() > 0) {
        clstArea->selectRow(0);
        clstArea->setFocus();
    }
}

void MainWindow::chkCtgrClick()
{
    clstCtgr->setAllChecked(chkCtgr->isChecked());
    if (clstCtgr->count() > 0)
        clstCtgr->setFocus();
}

void MainWindow::chkAreaClick()
{
    clstArea->setAllChecked(chkArea->isChecked());
    if (clstArea->count() > 0)
        clstArea->setFocus();
}

// The "all" box follows the items without its own change spreading back to them.
static void followItems(QCheckBox *box, const CheckListBox *list)
{
    const bool all = list->allChecked();
    if (box->isChecked() != all) {
        const QSignalBlocker blocker(box);
        box->setChecked(all);
    }
}

void MainWindow::clstCtgrClickCheck()
{
    followItems(chkCtgr, clstCtgr);
}

void MainWindow::clstAreaClickCheck()
{
    followItems(chkArea, clstArea);
}

void MainWindow::chkCountClick()
{
    const bool on = chkCount->isChecked();
    edtCount->setEnabled(on);
    lblCount->setEnabled(on);
}

void MainWindow::btnClearClick()
{
    if (!dialogs.ask("設定した条件を初期化します。\nよろしいですか？", "変更確認"))
        return;
    lblStatus->setText(QString());
    lblStatus->setPalette(palette());
    chkCtgr->setChecked(false);
    chkArea->setChecked(false);
    rdSort[0]->setChecked(true);
    if (chkCount->isEnabled()) {
        chkCount->setChecked(false);
        edtCount->clear();
    }
    if (cmbCtgr->currentIndex() != 0) {
        cmbCtgr->setCurrentIndex(0);
        FillCtgrList();
    }
    if (cmbArea->currentIndex() != 0) {
        cmbArea->setCurrentIndex(0);
        FillAreaList();
    }
    clstArea->setAllChecked(false);
    clstCtgr->setAllChecked(false);
    clstArea->selectRow(0);
    clstCtgr->selectRow(0);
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
        btnCancel->setEnabled(false);
    }
    closeAllowed = false;
    SaveConditions();
    savePlace();
    return true;
}

void MainWindow::btnActionClick()
{
    if (!OriginUsable())
        return;
    RunRequest request;
    request.mode = cmbCtgr->currentIndex() == 0 ? CsvMode::Lawyer : CsvMode::Corporation;
    for (int i = 0; i < clstCtgr->count(); ++i) {
        request.classNames.append(clstCtgr->item(i)->text());
        if (clstCtgr->isChecked(i))
            request.checkedClasses.append(i);
    }
    if (cmbArea->currentIndex() > 0)
        request.areaPrefix = cmbArea->currentText();
    for (int i = 0; i < clstArea->count(); ++i) {
        if (clstArea->isChecked(i))
            request.checkedAreas.append(clstArea->item(i)->text());
    }
    request.sortIndex = checkedSort();
    if (chkCount->isChecked())
        request.startEntry = edtCount->text().toInt();
    request.encoding = fileType;
    acquisitionRun();
    conversation->start(request);
}

void MainWindow::btnCancelClick()
{
    if (conversation)
        conversation->cancel();
}

void MainWindow::setConditionControlsEnabled(bool enabled)
{
    // The focus goes to the button that stays enabled before its holder is
    // disabled, or Qt would hand it to whatever comes next, a hidden page included.
    if (!enabled) {
        btnCancel->setEnabled(true);
        btnCancel->setFocus();
    }
    for (QWidget *control : std::initializer_list<QWidget *>{cmbArea, cmbCtgr, chkArea, chkCtgr, clstArea, clstCtgr})
        control->setEnabled(enabled);
    for (QRadioButton *button : rdSort)
        button->setEnabled(enabled);
    chkCount->setEnabled(enabled);
    edtCount->setEnabled(enabled && chkCount->isChecked());
    lblCount->setEnabled(enabled && chkCount->isChecked());
    btnAction->setEnabled(enabled);
    btnClear->setEnabled(enabled);
    if (enabled) {
        showFocusOn(btnAction);
        btnCancel->setEnabled(false);
    }
}

// Qt draws the focus only once the keyboard has moved it; here the window
// gives it, so that the user sees where keys go without pressing Tab first.
void MainWindow::showFocusOn(QWidget *control)
{
    control->setFocus();
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void MainWindow::showRunning(const QString &status)
{
    if (!cursorSet) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        cursorSet = true;
    }
    setConditionControlsEnabled(false);
    lblStatus->setPalette(palette());
    lblStatus->setText(status);
    prgBar->setValue(0);
    btnCancel->setFocus();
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
    showProgress(0, prgBar->maximum());
    lblStatus->setText(QString());
    setConditionControlsEnabled(true);
}

void MainWindow::showStatus(const QString &text)
{
    lblStatus->setText(text);
    lblStatus->repaint();
}

void MainWindow::showProgress(int value, int maximum)
{
    prgBar->setRange(0, qMax(maximum, 1));
    prgBar->setValue(value);
    prgBar->repaint();
    if (useTaskbar)
        taskbar.setProgress(value, maximum);
}

void MainWindow::showTimeLeft(const QString &text)
{
    prgBar->setFormat(text);
    prgBar->setTextVisible(!text.isEmpty());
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

int MainWindow::checkedSort() const
{
    for (int n = 0; n < 6; ++n) {
        if (rdSort[n]->isChecked())
            return n;
    }
    return -1;
}

// Applies a flag text to a list; the "all" box is checked when every item was.
static void applyFlags(const QString &flags, CheckListBox *list, QCheckBox *all)
{
    const QList<int> checked = CheckedItems(flags, list->count());
    for (int k : checked)
        list->setChecked(k, true);
    if (checked.size() == list->count())
        all->setChecked(true);
    int first = 0;
    while (first < list->count() && !list->isChecked(first))
        ++first;
    list->selectRow(first < list->count() ? first : 0);
}

void MainWindow::LoadConditions()
{
    const std::optional<Conditions> stored = ReadConditions(files);
    if (!stored) {
        clstCtgr->selectRow(0);
        clstArea->selectRow(0);
        return;
    }
    if (stored->ctgrSel > 0) {
        cmbCtgr->setCurrentIndex(stored->ctgrSel);
        FillCtgrList();
    }
    rdSort[stored->sort]->setChecked(true);
    if (stored->areaSel > 0 && stored->areaSel < cmbArea->count()) {
        cmbArea->setCurrentIndex(stored->areaSel);
        FillAreaList();
    }
    applyFlags(stored->area, clstArea, chkArea);
    applyFlags(stored->category, clstCtgr, chkCtgr);
    chkCount->setChecked(stored->chkCount);
    edtCount->setText(stored->count);
    fileType = stored->encoding;
}

void MainWindow::SaveConditions()
{
    Conditions c;
    c.ctgrSel = cmbCtgr->currentIndex();
    c.areaSel = cmbArea->currentIndex();
    c.chkCount = chkCount->isChecked();
    c.count = Trim(edtCount->text());
    c.sort = qMax(0, checkedSort());
    c.category = clstCtgr->flags();
    c.area = clstArea->flags();
    c.encoding = fileType;
    if (const Saved saved = WriteConditions(files, c); !saved)
        dialogs.tell("検索条件を保存できませんでした。\n" + files.user + ": " + saved.error, "Error");
}
