#pragma once

#include <QBoxLayout>
#include <QFont>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QScreen>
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

// A window's size as its screen leaves room for it with its frame, never
// below its minimum; a pixel is kept for rounding at fractional scales.
inline QSize fittedToScreen(const QWidget *window, const QScreen *on, QSize frame)
{
    const QSize room = on->availableGeometry().size() - frame - QSize(1, 1);
    return window->size().boundedTo(room).expandedTo(window->minimumSize());
}

// A dialog made no larger than the screen of the window it opens over leaves
// room for; that window's frame stands for its own, unknown before it is shown.
inline void fitOwnersScreen(QWidget *dialog)
{
    if (dialog->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QScreen *on = owner ? owner->screen() : dialog->screen();
    if (!on)
        return;
    const QSize frame = owner && owner->isVisible() ? owner->frameGeometry().size() - owner->size() : QSize();
    const QSize fitted = fittedToScreen(dialog, on, frame);
    if (fitted != dialog->size())
        dialog->resize(fitted);
}

// A control under its name, of a fixed size when one is given, for a layout to place.
template<typename T>
T *named(T *widget, const QString &name, QSize fixed = QSize())
{
    widget->setObjectName(name);
    if (fixed.isValid())
        widget->setFixedSize(fixed);
    return widget;
}

// One control of a row: the space to its left, and how far below the row's top it sits.
struct RowItem
{
    QWidget *widget;
    int before;
    int top = 0;
};

// Controls side by side at the distances the main window always had between them.
inline QHBoxLayout *controlRow(std::initializer_list<RowItem> items)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(0);
    for (const RowItem &item : items) {
        layout->addSpacing(item.before);
        if (item.top > 0) {
            auto *column = new QVBoxLayout;
            column->setSpacing(0);
            column->addSpacing(item.top);
            column->addWidget(item.widget);
            column->addStretch();
            layout->addLayout(column);
        } else {
            layout->addWidget(item.widget);
        }
    }
    return layout;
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
