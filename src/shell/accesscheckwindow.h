#pragma once

#include <QDialog>
#include <QUrl>
#include <QWebEngineLoadingInfo>

#include <optional>

class QLabel;
class QWebEngineProfile;
class QWebEngineView;

// How the access-check window closed.
enum class AccessCheckResult {
    ClosedByUser,
    ClosedAfterThirdPage, // by itself, after its third completed navigation
};

// The access-check window: the directory's search page in a visible browser
// on the access-check profile, whose cookies reach the hidden browsers'
// profile, so what the user passes here lets the next run in. It opens at its
// first size, or smaller where the screen is, and grows as the user makes it.
class AccessCheckWindow : public QDialog
{
    Q_OBJECT
public:
    AccessCheckWindow(QWebEngineProfile *profile, const QUrl &origin, QWidget *owner);

    AccessCheckResult checkResult = AccessCheckResult::ClosedByUser;
    // What the navigation it closed after came to, in a line for the user:
    // the address, and that it was shown or why it was not.
    QString closingReason() const;

    static constexpr QSize FirstSize{344, 510};

    void setVisible(bool visible) override;

signals:
    void navigationCompleted(int navCount);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Once the window is on screen: the search page, counted from none.
    void loadSearchPage();
    void loadingChanged(const QWebEngineLoadingInfo &load);

    QLabel *guide;
    QWebEngineView *view;
    QUrl origin;
    int navCount = 0;
    std::optional<QWebEngineLoadingInfo> lastLoad; // of this opening
};
