#include "frmlogin.h"

#include "deferredshow.h"
#include "driving/directorypages.h"
#include "webengine/pageconsole.h"

#include <QWebEngineView>

TFrmLogin::TFrmLogin(QWebEngineProfile *profile, const QUrl &origin, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , webBrowser(new QWebEngineView(this))
    , origin(origin)
{
    setWindowTitle("アクセス認証の設定");
    setFixedSize(344, 510);
    setModal(true);
    webBrowser->setObjectName("webBrowser");
    webBrowser->setPage(new QuietConsolePage(profile, webBrowser));
    webBrowser->setGeometry(8, 8, 332, 496);
    connect(webBrowser, &QWebEngineView::loadFinished, this, &TFrmLogin::webBrowserNavigationCompleted);
}

void TFrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PostDeferredShow(this);
}

bool TFrmLogin::event(QEvent *event)
{
    if (event->type() == WM_DEFERRED_SHOW) {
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
