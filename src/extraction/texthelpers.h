#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Text operations on page markup. Pages are read as source lines matched
// with marker strings, never as a document tree, so these rules are exact:
// a character is one UTF-16 code unit and comparisons are case-sensitive
// unless a function says otherwise.

// The page-text script's result (a JSON string of the page's encodeURI form)
// back to the markup, enclosing quotes included. Only percent escapes are
// decoded; a plus sign stays a plus sign. No value when a percent sign is
// followed by neither two hex digits nor a second percent sign.
std::optional<QString> DecodeScriptResult(const QString &json);

QStringList SplitLines(const QString &text);
// A space or a control character: what Trim removes at either end.
bool IsBlank(QChar c);
QString Trim(const QString &text);
// Control characters (U+0000 to U+001F, U+007F) as spaces.
QString SpaceControls(const QString &text);
bool LineStartsWith(const QString &line, const QString &marker);
bool LineContains(const QString &line, const QString &marker);
QString StripTags(const QString &text);
QString LineText(const QString &line);
// Every occurrence, one left-to-right pass, letter case ignored.
QString StringReplace(const QString &text, const QString &oldText, const QString &newText);

enum class ValueVariant { Lawyer, Corporation };
// The value of the label line at labelIndex, gathered from up to four lines after it.
QString CollectValue(const QStringList &lines, int labelIndex, ValueVariant variant);
QString FinishValue(const QString &value);

struct PostalSplit
{
    bool split = false;
    QString postalCode; // postal mark included
    QString rest;       // untrimmed; the whole address (mark's space removed) when not split
};
PostalSplit SplitPostal(const QString &address);

QString CutAtQuery(const QString &address);
