#include "about_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "platform/dialog_units.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("About ZAMMultiView"));
    // Where MS Sans Serif is missing, Liberation Sans (Arial's metrics) comes
    // nearest to it among the free fonts.
    setFont(DialogFont(QStringLiteral("MS Sans Serif"), 8,
                       {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                        QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")}));
    const CDialogUnits units(font());
    setFixedSize(units.Size(235, 55));

    // An icon control takes the icon's own size, 32 x 32.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setGeometry(units.X(11), units.Y(17), 32, 32);

    auto* text = new QLabel(QStringLiteral("ZAMMultiView Version 1.0"), this);
    text->setGeometry(units.Rect(40, 10, 119, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("control1"));
    ok->setDefault(true);
    ok->setGeometry(units.Rect(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
