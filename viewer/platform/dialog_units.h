// Dialog templates give positions and sizes in dialog units: a quarter of the
// dialog font's average character width across, an eighth of its height down.
// This turns them into pixels for a given font, rounding as Windows does.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int cx, int cy) const;
    QSize Size(int cx, int cy) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};

// The font a dialog template names, at its point size, with the given
// families tried in order where it is not installed (for example
// "Liberation Serif", metric-compatible with "Times New Roman"). The size is a
// whole number of pixels at the screen's resolution, as Windows makes it.
QFont DialogFont(const QString& family, int points, const QStringList& substitutes);
