#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// What the program's windows share of their look: the font the main window
// was drawn in, and controls placed at fixed positions under their own names.

inline QFont windowFont(int pixelSize)
{
    QFont font;
    font.setFamilies({"ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP"});
    font.setPixelSize(pixelSize);
    return font;
}

template<typename T>
T *place(T *widget, const QString &name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}
