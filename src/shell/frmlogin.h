#pragma once

#include <QDialog>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineView;

// The access-check window: the directory's search page in a visible browser
// on the profile the hidden browsers use, so what the user passes here lets
// the next run in.
class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    TFrmLogin(QWebEngineProfile *profile, const QUrl &origin, QWidget *owner);

    // 5 when the window closed itself after its third completed navigation.
    int checkResult = 0;

    QWebEngineView *webBrowser;

signals:
    void navigationCompleted(int navCount);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void webBrowserNavigationCompleted();

    QUrl origin;
    int navCount = 0;
};
