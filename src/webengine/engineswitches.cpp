#include "webengine/engineswitches.h"

#include <QList>

namespace {

bool AsksForLogging(const QByteArray &flags)
{
    for (const char *flag : {"--log-level", "--enable-logging", "--v", "--vmodule"})
        if (EngineSwitchValue(flags, flag))
            return true;
    return false;
}

void AddUnlessGiven(QByteArray &flags, const QByteArray &name, const QByteArray &value = {})
{
    if (!EngineSwitchValue(flags, name))
        flags += ' ' + name + (value.isEmpty() ? QByteArray() : '=' + value);
}

} // namespace

std::optional<QByteArray> EngineSwitchValue(const QByteArray &flags, const QByteArray &name)
{
    std::optional<QByteArray> value;
    for (const QByteArray &flag : flags.split(' ')) {
        if (flag == name)
            value = QByteArray("");
        else if (flag.startsWith(name + '='))
            value = flag.mid(name.size() + 1);
    }
    return value;
}

// Measured with bench_run (lodorin collect and the window, 10,000 detail
// pages of the imitation site with the real directory's scripts).
void AddEngineSwitches()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Chromium runs the timers of a page it takes for hidden about once a
    // second, and the run's pages are hidden to it whenever the window is minimized.
    AddUnlessGiven(flags, "--disable-background-timer-throttling");
    // Last, so it wins over a policy of the user's: the last of a switch counts.
    const QByteArray policy = "--force-webrtc-ip-handling-policy";
    const QByteArray confined = "disable_non_proxied_udp";
    if (EngineSwitchValue(flags, policy) != confined)
        flags += ' ' + policy + '=' + confined;
    // One renderer process for both hidden pages, which show one site: a
    // second one cost some 40 MiB. (The access-check window's profile still
    // gets one of its own: Chromium never shares a renderer across profiles.)
    AddUnlessGiven(flags, "--renderer-process-limit", "1");
    // A run never goes back, and the back-forward cache kept the pages it
    // left alive in the renderer: tens of MiB, and its peaks.
    const std::optional<QByteArray> off = EngineSwitchValue(flags, "--disable-features");
    if (!off || !off->split(',').contains("BackForwardCache"))
        flags += " --disable-features=" + (off && !off->isEmpty() ? *off + ',' : QByteArray()) + "BackForwardCache";
    // V8 keeps its heap small rather than fast: the directory's scripts only
    // work its forms, once a page, and the default heap swung the renderer by
    // tens of MiB. It costs some 4% more CPU a page. (--max-semi-space-size=1
    // cost none but left the renderer some 30 MiB larger, the window's peak
    // above 180 MiB; --lite-mode, as small, made V8 write a warning on the
    // terminal of lodorin collect.)
    AddUnlessGiven(flags, "--js-flags", "--optimize-for-size");
    // Only fatal errors, so a terminal shows Lodorin's lines.
    if (!AsksForLogging(flags))
        flags += " --log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}
