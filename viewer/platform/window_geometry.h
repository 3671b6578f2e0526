// Window rectangles and placement in the terms the viewer thinks in: a window
// has a window rectangle (decoration included, in its parent's coordinates)
// and a client rectangle (what lies inside the decoration, from 0, 0). For an
// MDI child the decoration is its frame and title bar, and the parent is the
// MDI client area.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

QRect WindowRect(const QWidget& window);
QRect ClientRect(const QWidget& window);
// Where the client area's top-left corner lies in the parent's coordinates:
// what a move notification reports.
QPoint ClientOrigin(const QWidget& window);

// Moves and sizes the window (rect in the parent's coordinates, decoration
// included) and repaints it, leaving its stacking and visibility alone.
void MoveWindow(QWidget& window, const QRect& rect);

enum class WindowPlacement { KeepOrder, ToTop };

// Moves and sizes the window (rect in the parent's coordinates, decoration
// included) in one step, optionally raising it, and shows it.
void SetWindowPos(QWidget& window, const QRect& rect, WindowPlacement placement);

// Marks the whole client area for repainting, background included.
void InvalidateWindow(QWidget& window);
