#pragma once

#include <QByteArray>

#include <optional>

// Chromium's switches, read once when the first profile starts the engine
// (see the .cpp for why each is there). A switch the user already gives in
// QTWEBENGINE_CHROMIUM_FLAGS keeps the user's value, but for the WebRTC
// policy, which the hidden pages' confinement needs.
void AddEngineSwitches();

// The value of the last switch `name` in flags ("" for one without a value);
// none when flags do not name it.
std::optional<QByteArray> EngineSwitchValue(const QByteArray &flags, const QByteArray &name);
