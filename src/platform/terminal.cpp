#include "platform/terminal.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

bool TerminalRedrawsLines()
{
    const QByteArray term = qgetenv("TERM");
    return !term.isEmpty() && term != "dumb";
}

int TerminalColumns(std::FILE *stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool number = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("COLUMNS", &number);
    return number && fromEnvironment > 0 ? fromEnvironment : 0;
}
