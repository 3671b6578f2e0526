/*
 * Picks the local paths out of dropped URLs; both functions share one filter, so a drop of web
 * links alone counts as none.
 */
#include "platform/dropped_files.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

bool HasDroppedFiles(const QMimeData* data)
{
    return !DroppedFiles(data).isEmpty();
}
