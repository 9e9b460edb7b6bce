#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;
class QWebEngineProfile;

// The Retry-After header of a page's responses, which Qt WebEngine 6.4 keeps
// to itself: no API hands out response headers before Qt 6.5. The engine's
// own DevTools front end is attached to the page, and the protocol messages
// it receives are read for the headers of each document. The front end costs
// about 50 MiB, so it is attached only when the directory has answered busy.
class ResponseWatch : public QObject
{
public:
    explicit ResponseWatch(QWebEnginePage *watched, QObject *parent = nullptr);
    ~ResponseWatch() override;

    // From now on; the front end takes a moment to start.
    void attach();
    void detach();
    bool attached() const { return frontEnd != nullptr; }
    // The Retry-After value of the last response for url, empty when it had
    // none; no value when the watch did not see that response.
    void retryAfter(const QUrl &url, std::function<void(std::optional<QString>)> answer);

private:
    void hook(int triesLeft);

    QWebEnginePage *watched;
    // Off the record and unconfined: the front end loads its own files, never the directory's.
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QWebEnginePage> frontEnd;
};
