// The program's settings store and the recent-file list kept in it.
//
// Settings live where QSettings keeps those of the organisation "Local
// AppWizard-Generated Applications" and the application "ZAMMultiView" (on
// Linux ~/.config/Local AppWizard-Generated Applications/ZAMMultiView.conf).
// The program has no settings of its own; the list is the only thing stored,
// and keys it does not know are not written back.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

inline constexpr char kSettingsOrganisation[] = "Local AppWizard-Generated Applications";
inline constexpr char kSettingsApplication[] = "ZAMMultiView";

std::unique_ptr<QSettings> OpenAppSettings();

// Most recent first, at most Size() entries, each an absolute path, no two
// alike. Stored in group "Recent File List" as File1, File2, ...
class CRecentFileList {
public:
    static constexpr char kSection[] = "Recent File List";
    static constexpr char kEntryFormat[] = "File%1";

    explicit CRecentFileList(int size = 4) : m_nSize(size) {}

    void ReadList(QSettings& settings);
    void WriteList(QSettings& settings) const;

    // Puts path first, moving it up when it is listed already.
    void Add(const QString& path);
    void Remove(int index);

    int Size() const { return m_nSize; }
    const QStringList& Files() const { return m_files; }

    // The text of entry index in a menu: "&1 name", the path shortened to
    // about 30 characters (the file name alone for a file of currentDir), a
    // name of more than 60 characters shortened in its middle, with
    // ampersands doubled.
    QString MenuText(int index, const QString& currentDir) const;

private:
    int m_nSize;
    QStringList m_files;
};
