#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QWebEngineProfile;
class QWebEngineView;

// How the access-check window closed.
enum class AccessCheckResult {
    Closed = 0,         // by the user
    PageLoadFailed = 5, // by itself, after its third completed navigation
};

// The access-check window: the directory's search page in a visible browser
// on the access-check profile, whose cookies reach the hidden browsers'
// profile, so what the user passes here lets the next run in. It opens at its
// first size, or smaller where the screen is, and grows as the user makes it.
class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    TFrmLogin(QWebEngineProfile *profile, const QUrl &origin, QWidget *owner);

    AccessCheckResult checkResult = AccessCheckResult::Closed;

    static constexpr QSize FirstSize{344, 510};

    void setVisible(bool visible) override;

signals:
    void navigationCompleted(int navCount);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void webBrowserNavigationCompleted();
    void fitScreen();

    QLabel *lblGuide;
    QWebEngineView *webBrowser;
    QUrl origin;
    int navCount = 0;
};
