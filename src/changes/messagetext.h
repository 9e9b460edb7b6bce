#pragma once

#include <QString>

#include <concepts>

namespace message_text {
inline QString Part(const QString &text)
{
    return text;
}
inline QString Part(std::integral auto number)
{
    return QString::number(number);
}
} // namespace message_text

// Fills %1, %2, ... in one pass, so that a path holding "%2" stays as it is.
template <typename... Parts> QString Say(const QString &pattern, const Parts &...parts)
{
    return pattern.arg(message_text::Part(parts)...);
}
