// Files dropped onto a window: the local files among the dropped URLs.
#pragma once

#include <QStringList>

class QMimeData;

// True when the data names at least one local file.
bool HasDroppedFiles(const QMimeData* data);
// The local files, in the order they were dropped.
QStringList DroppedFiles(const QMimeData* data);
