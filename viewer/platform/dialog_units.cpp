/*
 * Measures a font once into two pixel base units and scales dialog units by them, rounding each
 * value on its own.
 */
#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

// MulDiv: a * b / c rounded to the nearest integer, halves away from zero.
int DluMulDiv(int a, int b, int c)
{
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    // Division cuts toward zero, so half the divisor is added with the product's sign: -3 * 6 / 4
    // becomes (-18 - 2) / 4 = -5.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width over the 52 letters, rounded, as Windows measures it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average width, so adding 1 and halving rounds it: 345 gives 13,
    // then 7.
    m_nBaseX = (letters / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

int CDialogUnits::X(int units) const
{
    return DluMulDiv(units, m_nBaseX, 4);
}

int CDialogUnits::Y(int units) const
{
    return DluMulDiv(units, m_nBaseY, 8);
}

QRect CDialogUnits::Rect(int x, int y, int cx, int cy) const
{
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

QSize CDialogUnits::Size(int cx, int cy) const
{
    return QSize(X(cx), Y(cy));
}

QFont DialogFont(const QString& family, int points, const QStringList& substitutes)
{
    QFont::insertSubstitutions(family, substitutes);
    QFont font(family);
    qreal dpi = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // A point is 1/72 inch: 10 points at 96 dpi are 13.33, so 13 pixels. Qt refuses a pixel size
    // of 0, hence the minimum.
    font.setPixelSize(qMax(1, qRound(points * dpi / 72.0)));
    return font;
}
