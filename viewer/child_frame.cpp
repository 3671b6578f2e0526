#include "child_frame.h"

#include <QCloseEvent>
#include <QProxyStyle>

#include "platform/window_geometry.h"
#include "zam_view.h"

namespace {

// Border and caption of the size the view's fixed zoom offsets assume: a
// 3-pixel border and a caption that puts the client area 22 pixels below the
// frame's top, so that a zoomed frame stays where it was.
class ChildFrameStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        switch (metric) {
        case PM_MdiSubWindowFrameWidth:
            return CZAMMultiView::kFrameOffsetX;
        case PM_TitleBarHeight:
            return CZAMMultiView::kFrameOffsetY;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl part, const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_TitleBar || part != SC_TitleBarSysMenu)
            return rect;
        // A frame as narrow as a small picture has no room for the icon
        // beside the caption's buttons; it is left out rather than drawn over them.
        for (SubControl button : {SC_TitleBarMinButton, SC_TitleBarMaxButton,
                                  SC_TitleBarNormalButton, SC_TitleBarCloseButton}) {
            if (rect.intersects(QProxyStyle::subControlRect(control, option, button, widget)))
                return {};
        }
        return rect;
    }
};

QStyle* ChildFrameStyleInstance()
{
    // Lives as long as the program; a proxy without a base follows the
    // application's style.
    static ChildFrameStyle* style = new ChildFrameStyle;
    return style;
}

}  // namespace

CChildFrame::CChildFrame()
    : QMdiSubWindow(nullptr, Qt::SubWindow | Qt::MSWindowsFixedSizeDialogHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setStyle(ChildFrameStyleInstance());
}

void CChildFrame::SetView(CZAMMultiView* view)
{
    m_pView = view;
    setWidget(view);
    setFocusProxy(view);
}

void CChildFrame::OnMove()
{
    if (!m_pActiveView)
        return;
    const QPoint origin = ClientOrigin(*this);
    m_pActiveView->m_nFrameX = origin.x();
    m_pActiveView->m_nFrameY = origin.y();
}

void CChildFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    OnMove();
}

void CChildFrame::DestroyWindow()
{
    if (m_bDestroying)
        return;
    m_bDestroying = true;
    m_pActiveView = nullptr;
    if (m_pView)
        m_pView->OnDestroy();
    // Inside closeEvent the close under way is simply accepted.
    if (!m_bInCloseEvent)
        close();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    m_bInCloseEvent = true;
    if (!m_bDestroying) {
        if (m_closeHandler)
            m_closeHandler(*this);
        else
            DestroyWindow();
    }
    m_bInCloseEvent = false;
    if (!m_bDestroying) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
