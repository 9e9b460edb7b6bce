#pragma once

#include <QString>
#include <QtGlobal>

// The real directory wraps its data in tens of kilobytes of scripts, menus and
// footer links; these pieces stand for them, 20 to 60 KB a page together,
// varied by seed. Nothing in them carries a marker the program looks for.
namespace PageFiller {

struct Pieces
{
    QString headScript; // an inline script for the head
    QString menu;       // a global menu and a breadcrumb after the header
    QString footerLinks; // a list of links for the footer
};

Pieces make(quint32 seed);

} // namespace PageFiller
