/*
 * Opens the application's settings store and keeps the recent-file list in it, newest first and
 * without duplicates. Reading replaces the list in memory and writing replaces the stored section,
 * so a change made in between reaches the store only through a write. Menu labels are built from
 * the list on demand; shortening affects just the label, never the stored path.
 */
#include "platform/app_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr int kDisplayLength = 30;
// A file name longer than this loses its middle: the menu stays narrower
// than the screen whatever the name.
constexpr int kNameLength = 60;

// Makes different spellings of one path compare equal. A relative path is resolved against the
// current directory; symbolic links are not followed.
QString RecentNormalPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The name's start and end (its extension with it) around "...".
QString RecentElideName(const QString& name)
{
    if (name.size() <= kNameLength)
        return name;
    // 57 characters remain beside the dots: 28 for the tail, 29 for the head, 60 in total.
    const int tail = (kNameLength - 3) / 2;
    const int head = kNameLength - 3 - tail;
    return name.left(head) + QStringLiteral("...") + name.right(tail);
}

// Keeps the root and as many trailing components as fit, with "..." between.
QString RecentAbbreviate(const QString& path)
{
    if (path.size() <= kDisplayLength)
        return path;
    const QString name = RecentElideName(QFileInfo(path).fileName());
    const QString root = path.startsWith('/') ? QStringLiteral("/") : QString();
    QString tail = name;
    QStringList dirs = QFileInfo(path).path().split('/', Qt::SkipEmptyParts);
    while (!dirs.isEmpty()) {
        QString longer = dirs.last() + '/' + tail;
        // The 4 is the length of ".../". For "/home/user/projects/anim/clip.dat" (33 characters),
        // "projects/anim/clip.dat" gives 1 + 4 + 22 = 27 and fits; adding "user/" gives 32, so the
        // result is "/.../projects/anim/clip.dat".
        if (root.size() + 4 + longer.size() > kDisplayLength)
            break;
        tail = longer;
        dirs.removeLast();
    }
    // A long name stands alone and may exceed kDisplayLength, up to kNameLength.
    if (root.size() + 4 + tail.size() > kDisplayLength)
        return name;
    return root + QStringLiteral(".../") + tail;
}

}  // namespace

std::unique_ptr<QSettings> OpenAppSettings()
{
    return std::make_unique<QSettings>(QString::fromLatin1(kSettingsOrganisation),
                                       QString::fromLatin1(kSettingsApplication));
}

void CRecentFileList::ReadList(QSettings& settings)
{
    m_files.clear();
    settings.beginGroup(QString::fromLatin1(kSection));
    for (int i = 0; i < m_nSize; ++i) {
        QString path = settings.value(QString::fromLatin1(kEntryFormat).arg(i + 1)).toString();
        // Gaps and repeats are skipped, so later entries move up.
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
    settings.endGroup();
}

void CRecentFileList::WriteList(QSettings& settings) const
{
    // Clears the old entries first; otherwise a shortened list would leave its former
    // higher-numbered ones behind.
    settings.remove(QString::fromLatin1(kSection));
    settings.beginGroup(QString::fromLatin1(kSection));
    for (qsizetype i = 0; i < m_files.size(); ++i)
        settings.setValue(QString::fromLatin1(kEntryFormat).arg(i + 1), m_files[i]);
    settings.endGroup();
}

void CRecentFileList::Add(const QString& path)
{
    const QString normal = RecentNormalPath(path);
    m_files.removeAll(normal);
    m_files.prepend(normal);
    while (m_files.size() > m_nSize)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
}

// The index must be valid: unlike Remove, this does not check it.
QString CRecentFileList::MenuText(int index, const QString& currentDir) const
{
    const QString& path = m_files.at(index);
    const QFileInfo info(path);
    QString shown = QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(currentDir)
                        ? RecentElideName(info.fileName())
                        : RecentAbbreviate(QDir::toNativeSeparators(path));
    // Doubled so that a menu shows a literal ampersand; done after shortening, so the extra
    // characters don't count towards the length.
    shown.replace('&', QStringLiteral("&&"));
    // The path goes in last, so a "%1" within a file name is not taken for a placeholder.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
