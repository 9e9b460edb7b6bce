#pragma once

#include <QString>

// The text that the page-text script "encodeURI(document.documentElement.outerHTML)"
// hands back for a page with this markup, as the browser layer passes it on: a JSON
// string literal of the markup's encodeURI form. Markup holding a lone surrogate makes
// encodeURI throw, and the browser layer then passes on "null".
QString PageTextScriptResult(const QString &markup);
