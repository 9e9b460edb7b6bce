/*
 * Tells whether a stream goes to a terminal, how wide it is and whether it can redraw a line. Text
 * is converted between Qt's UTF-16 and the terminal's encoding through iconv. TakeTerminalEncoding
 * must run first: until it does, the encoding is empty and both directions use plain UTF-8.
 */
#include "platform/terminal.h"

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

bool TerminalRedrawsLines()
{
    const QByteArray term = qgetenv("TERM");
    // An unset or empty TERM counts like "dumb".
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

namespace {

std::string terminalEncoding; // empty: UTF-8

bool IsUtf8(const std::string &codeset)
{
    // ANSI_X3.4-1968, the name of ASCII and the C locale's codeset, needs no conversion since it
    // is a subset of UTF-8, and neither does an empty name.
    return codeset.empty() || codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968";
}

QByteArray Converted(const QByteArray &bytes, const char *to, const char *from)
{
    const iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return bytes;
    QByteArray out;
    QByteArray in = bytes;
    char *inPointer = in.data();
    size_t inLeft = size_t(in.size());
    char buffer[256];
    while (inLeft > 0) {
        char *outPointer = buffer;
        size_t outLeft = sizeof buffer;
        // Each pass fills at most the 256-byte buffer and appends what it made. E2BIG only means
        // the buffer filled, so the loop goes on from where iconv stopped.
        const size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
        out.append(buffer, qsizetype(sizeof buffer - outLeft));
        if (done == size_t(-1) && errno != E2BIG) {
            // A byte or character the other side has no place for.
            out.append('?');
            ++inPointer;
            --inLeft;
            // When the source is UTF-8, its continuation bytes are skipped as well, so a
            // three-byte character with no place gives one "?" and not three.
            while (inLeft > 0 && (uchar(*inPointer) & 0xC0) == 0x80 && std::strcmp(from, "UTF-8") == 0) {
                ++inPointer;
                --inLeft;
            }
        }
    }
    iconv_close(converter);
    return out;
}

} // namespace

void TakeTerminalEncoding()
{
    // The locale is restored after the codeset is read, so the program's own LC_CTYPE is left as
    // it was.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, ""))
        terminalEncoding = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    if (IsUtf8(terminalEncoding))
        terminalEncoding.clear();
}

QString FromTerminal(const char *argument)
{
    if (terminalEncoding.empty())
        return QString::fromUtf8(argument);
    return QString::fromUtf8(Converted(QByteArray(argument), "UTF-8", terminalEncoding.c_str()));
}

QByteArray ToTerminal(const QString &text)
{
    if (terminalEncoding.empty())
        return text.toUtf8();
    return Converted(text.toUtf8(), terminalEncoding.c_str(), "UTF-8");
}
