#pragma once

// What the window's end-to-end runs check alike: the pace of the requests the
// gate let out, and what the end messages say of the file.
#include "runfixture.h"
#include "runoutcomeprinting.h"

#include "run/acquisitionrun.h"
#include "shell/mainwindow.h"

#include <QLocale>
#include <QSignalSpy>

// The pause of runs whose requests are checked for it.
inline constexpr int pacedMs = 600;

// The requests the run's gate lets out from now on, each with the time on its clock.
struct GateLog : QSignalSpy
{
    explicit GateLog(const RunFixture &run)
        : QSignalSpy(&run.window->acquisitionRun().requestGate(), &RequestGate::letOut)
    {
    }
    qint64 time(qsizetype request) const { return at(request).at(0).toLongLong(); }
};

// What breaks the rule that every request the site heard is one the gate let
// out, a pause after the one before on the gate's clock: empty when none.
inline QStringList unpaced(const RunFixture &run, const GateLog &gate, int pauseMs)
{
    QStringList broken;
    const QList<DirectorySite::Request> requests = run.site.requests();
    if (requests.size() != gate.size())
        broken << QStringLiteral("the site heard %1 requests, the gate let out %2").arg(requests.size()).arg(gate.size());
    for (qsizetype i = 1; i < gate.size(); ++i) {
        if (gate.time(i) - gate.time(i - 1) < pauseMs)
            broken << QStringLiteral("request %1 let out %2 ms after the one before").arg(i).arg(gate.time(i) - gate.time(i - 1));
    }
    return broken;
}

// Where every end message says the lines went.
inline QString saved(const RunFixture &run)
{
    return "\n保存先: " + run.csvPath() + "（" + QLocale(QLocale::Japanese).toString(run.writtenRows().size()) + "行）";
}

inline QString completed(const RunFixture &run, int category = 0)
{
    return QString(category == 0 ? "弁護士" : "法人") + "情報の取得処理が完了しました。" + saved(run)
           + "\n保存したファイルを開きますか？";
}

inline const QString continueWay = "\n同じ条件のまま「取得」を押すと、続きから取得できます。";
