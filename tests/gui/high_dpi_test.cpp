// On scaled screens (device pixel ratio 1.25, 1.5, 2: ctest runs this suite
// once for each with QT_SCALE_FACTOR) every picture pixel covers a whole,
// equal block of device pixels at every zoom. Without a scale it checks the
// plain case, a block of zoom x zoom.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <cmath>

#include "child_frame.h"
#include "gui_support.h"
#include "platform/window_geometry.h"
#include "zam_view.h"

namespace {

class HighDpi : public testing::Test, public guitest::ViewerTest {};

TEST_F(HighDpi, EveryPicturePixelIsAWholeBlockOfDevicePixelsAtEveryZoom)
{
    auto picture = guitest::RandomPicture(4, 2, 7);
    const auto path = Put("dpi.zam", guitest::V1Animation({picture}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    CZAMMultiView& view = ActiveView();
    const qreal ratio = view.devicePixelRatioF();
    std::printf("device pixel ratio %g\n", ratio);

    for (int zoom = 1; zoom <= 6; ++zoom) {
        if (zoom > 1)
            view.OnZoomIn();
        guitest::FlushEvents();
        const int block = view.DevicePixelsPerPicturePixel();
        EXPECT_EQ(block, std::max(1L, std::lround(zoom * ratio))) << zoom;
        // The client area holds the blocks with less than a unit to spare.
        EXPECT_EQ(ClientRect(view.GetParentFrame()).size(), view.ZoomedClientSize());
        EXPECT_GE(view.width() * ratio, 32.0 * block - 1e-6);
        EXPECT_LT(view.width() * ratio, 32.0 * block + ratio);

        const QPixmap grabbed = view.grab();
        const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(shown.width(), 32 * block) << zoom;
        ASSERT_GE(shown.height(), 16 * block) << zoom;
        int wrong = 0;
        for (int y = 0; y < 16 * block; ++y) {
            for (int x = 0; x < 32 * block; ++x) {
                const QRgb expected = picture.at(x / block, y / block) ? qRgb(0, 0, 0)
                                                                       : qRgb(255, 255, 255);
                wrong += shown.pixel(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "zoom " << zoom << ", blocks of " << block;
    }
}

}  // namespace
