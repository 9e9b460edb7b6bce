#pragma once

#include <QString>

#include <optional>

// The text that the page-text script "encodeURI(document.documentElement.outerHTML)"
// hands back for a page with this markup, as the browser layer passes it on: a JSON
// string literal of the markup's encodeURI form. Markup holding a lone surrogate makes
// encodeURI throw, and the browser layer then passes on "null".
QString PageTextScriptResult(const QString &markup);

// The page text as a run reads it for a page with this markup: the script's
// result decoded again. No value where the run could not decode it.
std::optional<QString> PageTextAsRead(const QString &markup);
