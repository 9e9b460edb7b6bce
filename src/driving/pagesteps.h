#pragma once

#include "extraction/csvoutput.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class Browser;

enum RunPhase { rpIdle = 0, rpSearchForm = 1, rpSearchSent = 2, rpSortSent = 3, rpResults = 4 };

// How a run ended.
enum RunOutcome {
    outcomeCompleted = 0,
    outcomeCancelled = 2,
    outcomeClosing = 5,
    outcomeNoResponse = 7,
    outcomeWriteFailed = 8,
    outcomeChallenge = 9,
};

// The user's conditions, taken when the run starts.
struct RunConditions
{
    CsvMode mode = CsvMode::Lawyer;
    QUrl origin;              // scheme and host of the directory
    QStringList ctgrList;     // member classes as item indexes: "0", "1", "2"
    QStringList classNames;   // the member-class items of the window, for the status text
    QStringList areaList;     // area texts
    int sortIndex = 0;        // checked output order 0..5, -1 when none is checked
    int startEntry = 0;       // the first combination starts at the page holding this entry; 0 = first page
};

// The directory's search form of a mode.
QUrl SearchFormUrl(const QUrl &origin, CsvMode mode);

// What the page steps report to whoever owns the run.
class RunSink
{
public:
    virtual ~RunSink() = default;
    virtual void showStatus(const QString &text) = 0;
    virtual void combinationStarted() = 0;                // every combination after the first
    virtual bool writeRow(const QStringList &values) = 0; // false: the file refused the line
    virtual void finishRun(int outcome) = 0;              // exactly once per run
};

// The page steps of a run as one state machine. The list browser (webBrowser1)
// shows the search form and the result pages, the detail browser (webBrowser2)
// the detail pages; each awaited event of theirs moves the run one step on.
class PageSteps : public QObject
{
    Q_OBJECT
public:
    PageSteps(Browser &webBrowser1, Browser &webBrowser2, RunSink &sink, QObject *parent = nullptr);

    // Begins at the search form of the first combination.
    void start(const RunConditions &conditions);
    // The run ends with this state at the next point that tests it.
    void requestStop(int state);
    // The run ends with this outcome at once.
    void forceStop(int outcome);

    bool isRunning() const;
    int stopState() const;
    RunPhase runPhase() const;
    // Detail pages of this run that could not be read.
    int unreadPages() const;

    // Politeness pause before each further detail page and result page.
    void setPauseMs(int ms);
    // How long a page step may wait for its browser before it is tried again.
    void setStepTimeoutMs(int ms);

    // Writes area into the search field as a JavaScript string literal,
    // so no area text can change what the script does.
    static QString searchFieldScript(const QString &area);

private:
    // The one browser event the run waits for; anything else is dropped.
    enum class Awaited { Nothing, ListPage, ListText, DetailPage, DetailText };
    enum class AfterPause { DetailPage, ResultPage };

    struct Run
    {
        RunPhase runPhase = rpIdle;
        int stopState = 0;
        int ctgrPos = 0;
        int areaPos = 0;
        int hitCount = 0;
        int detailCount = 0;
        QStringList detailList;
        int detailPos = 0;
        QUrl resultPageUrl;      // the result page being read, for a retry
        QUrl nextResultPage;     // empty on the last result page
        QList<QUrl> readResultPages; // of this combination: a link back to one of them ends the list
        int skipUntilEntry = 0;  // > 0 while result pages before the start position are passed
        int unreadPages = 0;
        Awaited awaited = Awaited::Nothing;
        bool stepRetried = false;
        int failedLoads = 0;     // of the current detail page
        AfterPause afterPause = AfterPause::DetailPage;
    };

    void webBrowser1NavigationCompleted();
    void webBrowser1ExecuteScript(const QString &json);
    void FillSearchForm(const QString &json);
    void ReadResultList(const QString &json);
    void webBrowser2NavigationCompleted(bool success);
    void webBrowser2ExecuteScript(const QString &json);
    void ReadDetailPage(const QString &text, const QString &address);
    void NextDetailPage();
    void FinishResultPage();
    void NextCombination();
    void ShowRunStatus();
    void FinishRun(int outcome);

    void loadSearchForm();
    void loadResultPage();
    void loadDetailPage();
    void runPageText(Browser &browser, Awaited result);
    void awaitEvent(Awaited event);
    void beginStep();
    void pauseThen(AfterPause next);
    void pauseEnded();
    void stepTimedOut();

    Browser &webBrowser1;
    Browser &webBrowser2;
    RunSink &sink;
    RunConditions conditions;
    Run run;
    bool running = false;
    QTimer pauseTimer;
    QTimer stepTimer;
};
