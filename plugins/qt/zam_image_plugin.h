// The Qt image-format plugin for ZAM files and TAV streams: QImageReader and
// QMovie of any Qt 6 program open them, by name or by their first bytes.
#pragma once

#include <QImageIOPlugin>

class ZamImagePlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "zam.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};
