#include "accesscheckwindow.h"

#include "windowlook.h"
#include "driving/directorypages.h"
#include "messages/runtexts.h"
#include "webengine/pageconsole.h"

#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

AccessCheckWindow::AccessCheckWindow(QWebEngineProfile *profile, const QUrl &origin, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                         | Qt::WindowCloseButtonHint)
    , guide(new QLabel("確認が終わったらこのウィンドウを閉じてください。", this))
    , view(new QWebEngineView(this))
    , origin(origin)
{
    setWindowTitle("アクセス認証の設定");
    drawThroughOpenGLFromTheStart(this);
    setModal(true);
    setMinimumSize(240, 200);
    resize(FirstSize);
    guide->setObjectName("lblGuide");
    guide->setWordWrap(true);
    view->setObjectName("webBrowser");
    view->setPage(new QuietConsolePage(profile, view));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(guide);
    layout->addWidget(view, 1);
    // The page keeps the keys it is given; Escape closes the window all the same.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    // Each load that ends, as loadFinished reports it, with what it came to.
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &AccessCheckWindow::loadingChanged);
}

void AccessCheckWindow::setVisible(bool visible)
{
    // Sized before Qt centres it over the main window and keeps it on the screen.
    if (visible && !isVisible())
        fitOwnersScreen(this); // at a large scale the first size may be taller than the screen
    QDialog::setVisible(visible);
}

void AccessCheckWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &AccessCheckWindow::loadSearchPage);
}

void AccessCheckWindow::loadSearchPage()
{
    // Opened at once from a message that has just closed, it could lose the
    // keyboard to the main window the message gave it back to.
    activateWindow();
    navCount = 0;
    lastLoad.reset();
    checkResult = AccessCheckResult::ClosedByUser;
    view->load(SearchFormUrl(origin, CsvMode::Lawyer));
}

void AccessCheckWindow::loadingChanged(const QWebEngineLoadingInfo &load)
{
    if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus || !isVisible())
        return;
    lastLoad = load;
    const int previous = navCount++;
    emit navigationCompleted(navCount);
    if (previous >= 2) {
        checkResult = AccessCheckResult::ClosedAfterThirdPage;
        close();
    }
}

QString AccessCheckWindow::closingReason() const
{
    if (!lastLoad)
        return {};
    const QString address = lastLoad->url().toString();
    switch (lastLoad->status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return QStringLiteral("3回目のページ移動のため閉じました（%1 を表示しました）。").arg(address);
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return QStringLiteral("3回目のページ移動のため閉じました（%1 の読み込みは止められました）。").arg(address);
    default:
        break;
    }
    // An error page of the server comes with its status, any other failure with the engine's error: said in the user's words.
    const QString why = RunTexts::failureCause(lastLoad->errorCode());
    return QStringLiteral("3回目のページ移動のため閉じました（%1 は読み込めませんでした: %2）。").arg(address, why);
}
