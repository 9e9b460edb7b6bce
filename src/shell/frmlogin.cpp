#include "frmlogin.h"

#include "deferredshow.h"
#include "windowlook.h"
#include "driving/directorypages.h"
#include "webengine/pageconsole.h"

#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineView>

TFrmLogin::TFrmLogin(QWebEngineProfile *profile, const QUrl &origin, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                         | Qt::WindowCloseButtonHint)
    , lblGuide(new QLabel("確認が終わったらこのウィンドウを閉じてください。", this))
    , webBrowser(new QWebEngineView(this))
    , origin(origin)
{
    setWindowTitle("アクセス認証の設定");
    drawThroughOpenGLFromTheStart(this);
    setModal(true);
    setMinimumSize(240, 200);
    resize(FirstSize);
    lblGuide->setObjectName("lblGuide");
    lblGuide->setWordWrap(true);
    webBrowser->setObjectName("webBrowser");
    webBrowser->setPage(new QuietConsolePage(profile, webBrowser));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(lblGuide);
    layout->addWidget(webBrowser, 1);
    // The page keeps the keys it is given; Escape closes the window all the same.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    connect(webBrowser, &QWebEngineView::loadFinished, this, &TFrmLogin::webBrowserNavigationCompleted);
}

void TFrmLogin::setVisible(bool visible)
{
    // Sized before Qt centres it over the main window and keeps it on the screen.
    if (visible && !isVisible())
        fitScreen();
    QDialog::setVisible(visible);
}

// At a large scale the first size may be taller than the screen: the window
// is made no larger than the screen leaves room for, its frame included.
void TFrmLogin::fitScreen()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *on = owner ? owner->screen() : screen();
    if (!on)
        return;
    const QSize frame = owner && owner->isVisible() ? owner->frameGeometry().size() - owner->size() : QSize();
    const QSize room = on->availableGeometry().size() - frame;
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
}

void TFrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PostDeferredShow(this);
}

bool TFrmLogin::event(QEvent *event)
{
    if (event->type() == WM_DEFERRED_SHOW) {
        // Opened at once from a message that has just closed, it could lose the
        // keyboard to the main window the message gave it back to.
        activateWindow();
        navCount = 0;
        checkResult = AccessCheckResult::Closed;
        webBrowser->load(SearchFormUrl(origin, CsvMode::Lawyer));
        return true;
    }
    return QDialog::event(event);
}

void TFrmLogin::webBrowserNavigationCompleted()
{
    if (!isVisible())
        return;
    const int previous = navCount++;
    emit navigationCompleted(navCount);
    if (previous >= 2) {
        checkResult = AccessCheckResult::PageLoadFailed;
        close();
    }
}
