#pragma once

#include <QFont>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QString>
#include <QStringList>

// What the program's windows share of their look: the font the main window
// was drawn in, controls placed at fixed positions under their own names,
// and a surface ready for browser views.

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

// Where Qt shares OpenGL contexts, browser views draw through OpenGL. A
// window that does not from the start is made anew when the first one
// draws: the window manager places it anew and its focus goes elsewhere.
inline void drawThroughOpenGLFromTheStart(QWidget *window)
{
    if (const QOpenGLContext *shared = QOpenGLContext::globalShareContext(); shared && shared->isValid())
        (new QOpenGLWidget(window))->hide();
}
