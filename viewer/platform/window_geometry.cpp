/*
 * Translates between Qt's geometry calls and window and client rectangles.
 */
#include "platform/window_geometry.h"

#include <QWidget>

QRect WindowRect(const QWidget& window)
{
    // Qt's geometry() omits the system frame of a top-level window, while a child's own frame lies
    // inside its geometry().
    return window.isWindow() ? window.frameGeometry() : window.geometry();
}

QRect ClientRect(const QWidget& window)
{
    return QRect(QPoint(0, 0), window.contentsRect().size());
}

QPoint ClientOrigin(const QWidget& window)
{
    // geometry() leaves out a top-level window's system frame; a child has none.
    return window.geometry().topLeft() + window.contentsRect().topLeft();
}

void MoveWindow(QWidget& window, const QRect& rect)
{
    window.setGeometry(rect);
    // Setting an unchanged rectangle causes no repaint, so one is requested explicitly.
    window.update();
}

void SetWindowPos(QWidget& window, const QRect& rect, WindowPlacement placement)
{
    window.setGeometry(rect);
    if (placement == WindowPlacement::ToTop)
        window.raise();
    window.show();
}

void InvalidateWindow(QWidget& window)
{
    window.update();
}
