#include "terminalprogress.h"

#include "messages/runtexts.h"
#include "cli/textwidth.h"
#include "platform/terminal.h"

namespace {

constexpr int BarCells = 20;
constexpr int NarrowBarCells = 10;
const QString Ellipsis = QStringLiteral("…");
// The status's last words: a line that moves says as much.
const QString Doing = QStringLiteral(" 取得中...");

// The first chars characters of text and an ellipsis; text itself when that is all of it.
QString Shortened(const QString &text, qsizetype chars)
{
    if (chars < 0 || chars >= text.size())
        return text;
    if (chars > 0 && text.at(chars - 1).isHighSurrogate())
        --chars;
    return chars > 0 ? text.left(chars) + Ellipsis : QString();
}

// How much of each part a progress line shows; -1 for the whole of a text.
struct Layout
{
    qsizetype classChars = -1;
    qsizetype areaChars = -1;
    qsizetype statusChars = -1;
    bool doing = true;
    int barCells = BarCells;
    bool rate = true;
};

// The status with its names as the layout shortens them.
QString StatusText(const RunStatus &status, const Layout &layout)
{
    RunStatus shown = status;
    shown.className = Shortened(status.className, layout.classChars);
    shown.area = Shortened(status.area, layout.areaChars);
    QString text = RunTexts::status(shown);
    if (!layout.doing && text.endsWith(Doing))
        text.chop(Doing.size());
    return Shortened(text, layout.statusChars);
}

QString Render(const RunStatus &status, double entriesPerMinute, const Layout &layout)
{
    QStringList parts{StatusText(status, layout)};
    if (layout.barCells > 0) {
        const int filled =
            status.hitCount > 0 ? int(qint64(layout.barCells) * qMin(status.entriesDone, status.hitCount) / status.hitCount) : 0;
        parts << QLatin1Char('[') + QString(filled, u'#') + QString(layout.barCells - filled, u'.') + QLatin1Char(']');
    }
    if (layout.rate && entriesPerMinute > 0)
        parts << QStringLiteral("%1件/分").arg(entriesPerMinute, 0, 'f', 1);
    if (status.hitCount > 0)
        parts << RunTexts::timeLeft(status);
    parts.removeAll(QString());
    return parts.join(u' ');
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE *stream)
    : stream(stream)
    , terminal(IsTerminal(stream))
    , redraws(terminal && TerminalRedrawsLines())
{
    clock.start();
}

int TerminalProgress::columns(std::FILE *stream)
{
    const int width = TerminalColumns(stream);
    return width > 0 ? width : 80;
}

QString TerminalProgress::fitted(const QString &text, int maxColumns)
{
    if (maxColumns <= 0 || DisplayWidth(text) <= maxColumns)
        return text;
    for (qsizetype end = text.lastIndexOf(u'。'); end >= 0; end = end > 0 ? text.lastIndexOf(u'。', end - 1) : -1) {
        if (DisplayWidth(text.left(end + 1)) <= maxColumns)
            return text.left(end + 1);
    }
    const int room = maxColumns - DisplayWidth(Ellipsis);
    return room > 0 ? CutToColumns(text, room) + Ellipsis : CutToColumns(text, maxColumns);
}

QString TerminalProgress::progressLine(const RunStatus &status, double entriesPerMinute, int maxColumns)
{
    Layout layout;
    const auto fits = [&] {
        return maxColumns <= 0 || DisplayWidth(Render(status, entriesPerMinute, layout)) <= maxColumns;
    };
    // A part narrowed a step at a time, only as far as needed.
    const auto narrow = [&](auto &value, auto from, auto least) {
        for (value = from; value > least && !fits();)
            --value;
    };
    // The bar takes the room left, ten cells to twenty, as the rate and "取得中..." go.
    narrow(layout.barCells, BarCells, NarrowBarCells);
    if (!fits()) {
        layout.rate = false;
        narrow(layout.barCells, BarCells, NarrowBarCells);
    }
    if (!fits()) {
        layout.doing = false;
        narrow(layout.barCells, BarCells, NarrowBarCells);
    }
    if (!fits())
        layout.barCells = 0;
    if (!fits())
        narrow(layout.areaChars, status.area.size(), qsizetype(1));
    if (!fits())
        narrow(layout.classChars, status.className.size(), qsizetype(1));
    if (!fits())
        narrow(layout.statusChars, StatusText(status, layout).size(), qsizetype(0));
    const QString line = Render(status, entriesPerMinute, layout);
    // Narrower than the time left itself: as much as fits.
    return maxColumns > 0 ? CutToColumns(line, maxColumns) : line;
}

void TerminalProgress::endLine()
{
    if (lineOpen)
        std::fputs("\n", stream);
    lineOpen = false;
    std::fflush(stream);
}

int TerminalProgress::lineRoom() const
{
    // Two columns stay free, so the ^C the terminal echoes does not wrap the line.
    return terminal ? qMax(1, columns(stream) - 2) : 0;
}

void TerminalProgress::started(const RunProgress &progress)
{
    last = progress;
    print(fitted(QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"), lineRoom()), false);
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
    const QString line = progressLine(status, rate, lineRoom());
    if (redraws)
        print(line, true);
    else if (newPage)
        print(line, false);
}

void TerminalProgress::print(const QString &line, bool inPlace)
{
    if (inPlace) {
        // Back to the start of the line, which is cleared to its end.
        std::fputs("\r\x1b[K", stream);
        std::fputs(ToTerminal(line).constData(), stream);
        lineOpen = true;
    } else {
        endLine();
        std::fputs(ToTerminal(line + u'\n').constData(), stream);
    }
    std::fflush(stream);
}
