#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// A value as JSON text: a string becomes a JSON (and JavaScript) string literal.
inline QString JsonText(const QVariant &value)
{
    // Written as the one element of an array, then the brackets are cut off:
    // QJsonDocument writes no bare value, and this keeps its exact escaping.
    const QByteArray array = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}
