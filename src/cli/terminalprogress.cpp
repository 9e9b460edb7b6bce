#include "terminalprogress.h"

#include "run/runtexts.h"

#include <unistd.h>

namespace {

QString Duration(qint64 seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1時間%2分").arg(seconds / 3600).arg(seconds % 3600 / 60);
    return QStringLiteral("%1分").arg(qMax<qint64>(1, (seconds + 59) / 60));
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE *stream)
    : stream(stream)
    , terminal(::isatty(::fileno(stream)) == 1)
{
    clock.start();
}

QString TerminalProgress::progressLine(const RunStatus &status, double entriesPerMinute, int width)
{
    const int filled = status.hitCount > 0 ? int(qint64(width) * qMin(status.entriesDone, status.hitCount) / status.hitCount)
                                           : 0;
    QString line = RunTexts::status(status) + QStringLiteral(" [") + QString(filled, u'#') + QString(width - filled, u'.')
                   + QLatin1Char(']');
    if (entriesPerMinute > 0)
        line += QStringLiteral(" %1件/分").arg(entriesPerMinute, 0, 'f', 1);
    // One detail page a second, as the run is polite to the site.
    const int left = qMax(0, status.hitCount - status.entriesDone);
    if (status.hitCount > 0)
        line += QStringLiteral(" 残り約") + Duration(left);
    return line;
}

void TerminalProgress::endLine()
{
    if (lineOpen)
        std::fputs("\n", stream);
    lineOpen = false;
    std::fflush(stream);
}

void TerminalProgress::started(const RunProgress &progress)
{
    last = progress;
    print(QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"), false);
}

void TerminalProgress::advanced(const RunProgress &progress)
{
    const RunStatus &status = progress.status;
    // A combination not yet searched shows itself with its first status.
    const bool sameList = progress.combination == last.combination && !last.status.className.isEmpty();
    if (status.className.isEmpty()) {
        last = progress;
        return;
    }
    if (sameList && status.entriesDone == last.status.entriesDone + 1)
        ++entriesRead;
    const bool newPage = !sameList || status.resultPage != last.status.resultPage;
    last = progress;
    const double minutes = double(clock.elapsed()) / 60000.0;
    const double rate = minutes > 0 && entriesRead > 0 ? entriesRead / minutes : 0;
    const QString line = progressLine(status, rate);
    if (terminal)
        print(line, true);
    else if (newPage)
        print(line, false);
}

void TerminalProgress::print(const QString &line, bool inPlace)
{
    if (inPlace) {
        // Back to the start of the line, which is cleared to its end.
        std::fputs("\r\x1b[K", stream);
        std::fputs(line.toLocal8Bit().constData(), stream);
        lineOpen = true;
    } else {
        endLine();
        std::fputs((line + u'\n').toLocal8Bit().constData(), stream);
    }
    std::fflush(stream);
}
