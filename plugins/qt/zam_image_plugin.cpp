/*
 * Lets Qt choose this plugin for a device and builds the handler that reads it. A known format
 * name settles the choice alone; the device's first bytes are looked at when no such name is
 * given.
 */
#include "zam_image_plugin.h"

#include "zam_image_handler.h"

namespace {

bool ZamIsOurFormat(const QByteArray& format)
{
    return format == "zam" || format == "tav";
}

}  // namespace

QImageIOPlugin::Capabilities ZamImagePlugin::capabilities(QIODevice* device,
                                                          const QByteArray& format) const
{
    if (ZamIsOurFormat(format))
        return CanRead;
    // A foreign format name is refused here without probing the device.
    if (!format.isEmpty() || !device || !device->isOpen() || !device->isReadable())
        return {};
    return ZamImageHandler::FormatOf(device).isEmpty() ? Capabilities() : CanRead;
}

QImageIOHandler* ZamImagePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new ZamImageHandler;
    handler->setDevice(device);
    handler->setFormat(ZamIsOurFormat(format) ? format : ZamImageHandler::FormatOf(device));
    return handler;
}
