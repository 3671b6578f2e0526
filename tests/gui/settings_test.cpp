// The recent-file list: at most four, most recent first, kept in the settings
// under "Recent File List" as File1..File4, and offered in the File menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/app_settings.h"
#include "zam_app.h"
#include "zam_doc.h"

namespace {

using guitest::FlushEvents;
using guitest::QPath;

// Tests the recent-file list at three levels: CRecentFileList by itself, the entries kept in the
// settings and the entries shown in the File menu. StoredList() reads the settings through a
// QSettings of its own and RecentMenu() picks the entries out of the menu, so both can be held
// against the list in the application. The RecentFiles fixture writes small valid animations to
// open, and one test starts a second viewer on what the first one stored.
QStringList StoredList()
{
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    // Inside the group childKeys() gives bare key names, so an entry reads "File1=" and its path.
    settings.beginGroup(QStringLiteral("Recent File List"));
    QStringList stored;
    for (const QString& key : settings.childKeys())
        stored.append(key + '=' + settings.value(key).toString());
    return stored;
}

// The File menu's recent entries, as shown.
QStringList RecentMenu(CMainFrame& main)
{
    QStringList entries;
    // Relies on File being the first menu in the bar.
    for (QAction* action : main.menuBar()->actions().front()->menu()->actions()) {
        const int id = action->data().toInt();
        // Actions without an id give 0 and fall outside the range. The range is wider than the
        // four entries allowed, so that a surplus entry would be counted too.
        if (id >= 57616 && id < 57616 + 16 && action->isVisible())
            entries.append(action->text());
    }
    return entries;
}

TEST(RecentFileList, KeepsFourMostRecentFirstAndMovesARepeatUp)
{
    CRecentFileList list(4);
    // Five names for four places: 1.zam, the oldest, drops out.
    for (const char* name : {"/a/1.zam", "/a/2.zam", "/a/3.zam", "/a/4.zam", "/a/5.zam"})
        list.Add(QString::fromLatin1(name));
    EXPECT_EQ(list.Files(), (QStringList{"/a/5.zam", "/a/4.zam", "/a/3.zam", "/a/2.zam"}));
    // The path is cleaned before it is compared, so this is /a/3.zam again: it moves to the front
    // and the list stays at four.
    list.Add(QStringLiteral("/a/../a/3.zam"));
    EXPECT_EQ(list.Files(), (QStringList{"/a/3.zam", "/a/5.zam", "/a/4.zam", "/a/2.zam"}));
}

TEST(RecentFileList, MenuTextsShortenLongPaths)
{
    CRecentFileList list(4);
    list.Add(QStringLiteral("/home/someone/animations/for/handsets/walking-man.zam"));
    list.Add(QStringLiteral("/work/R&D.zam"));
    list.Add(QStringLiteral("/tmp/here/walk.zam"));
    list.Add(QStringLiteral("/a/very-long-file-name-that-does-not-fit.zam"));
    // The last name added has index 0. Too long even by itself, it loses its directory but stays
    // whole.
    EXPECT_EQ(list.MenuText(0, "/"), "&1 very-long-file-name-that-does-not-fit.zam");
    // A file in the directory passed in goes by its name alone; from elsewhere it shows its path.
    EXPECT_EQ(list.MenuText(1, "/tmp/here"), "&2 walk.zam");
    EXPECT_EQ(list.MenuText(1, "/elsewhere"), "&2 /tmp/here/walk.zam");
    // The ampersand is doubled because Qt takes a single one in a menu text as the mark of an
    // access key.
    EXPECT_EQ(list.MenuText(2, "/"), "&3 /work/R&&D.zam");
    // Directories in the middle give way to "..." while the root, the last directory and the name
    // remain.
    EXPECT_EQ(list.MenuText(3, "/"), "&4 /.../handsets/walking-man.zam");
}

TEST(RecentFileList, AnEndlessNameIsShortenedInItsMiddle)
{
    CRecentFileList list(4);
    const QString name = QString(20000, 'a') + QStringLiteral("-end.zam");
    list.Add("/data/" + name);
    for (const QString& dir : {QStringLiteral("/data"), QStringLiteral("/elsewhere")}) {
        const QString text = list.MenuText(0, dir);
        // Three characters for "&1 " and at most 60 for the name, whether or not the file lies in
        // the given directory.
        EXPECT_LE(text.size(), 3 + 60) << dir.toStdString();
        EXPECT_TRUE(text.startsWith("&1 aaaa")) << text.toStdString();
        EXPECT_TRUE(text.contains("...")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("aaaa-end.zam")) << text.toStdString();
    }
}

class RecentFiles : public testing::Test, public guitest::ViewerTest {
protected:
    QString File(int i)
    {
        return QPath(Put("file" + std::to_string(i) + ".zam",
                         guitest::V1Animation({guitest::RandomPicture(2, 1, i)}, 1)));
    }
};

TEST_F(RecentFiles, OpenedFilesAreStoredCappedAtFourAndReadAtTheNextStart)
{
    ASSERT_TRUE(Start());
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        files.append(File(i));
        ASSERT_NE(App().OpenDocumentFile(files.last()), nullptr);
    }
    // files[0] was opened first and is the one pushed out, so File1 holds files[4] and File4 holds
    // files[1].
    EXPECT_EQ(StoredList(), (QStringList{"File1=" + files[4], "File2=" + files[3],
                                         "File3=" + files[2], "File4=" + files[1]}));
    EXPECT_EQ(RecentMenu(App().MainFrame()).size(), 4);

    guitest::ViewerTest next(true);
    ASSERT_TRUE(next.Start());
    EXPECT_EQ(next.App().RecentFiles().Files(), (QStringList{files[4], files[3], files[2], files[1]}));
    const QStringList shown = RecentMenu(next.App().MainFrame());
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].startsWith("&1 ")) << shown[0].toStdString();

    // Choosing the third entry opens it and puts it first.
    next.App().OnOpenRecentFile(2);
    FlushEvents();
    // Index 2 counts from the newest: files[4], files[3], then files[2].
    EXPECT_EQ(next.App().Template().PathName(next.ActiveDocument()), files[2]);
    EXPECT_EQ(next.App().RecentFiles().Files().front(), files[2]);
}

TEST_F(RecentFiles, KeysTheViewerDoesNotKnowAreNotWrittenBack)
{
    {
        // The block ends this QSettings before the viewer starts, so the viewer finds the keys
        // already stored.
        QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                           QString::fromLatin1(kSettingsApplication));
        settings.setValue("Recent File List/File9", "/old/nine.zam");
        settings.setValue("Settings/PreviewPages", 3);
        settings.setValue("Stray", QString(5000, 'x'));
        settings.sync();
    }
    const QString opened = File(1);
    ASSERT_TRUE(Start({opened}));
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    // One foreign key was in the list's own group, one in another group and one in none; after a
    // file has been opened only File1 is left.
    EXPECT_EQ(settings.allKeys(), QStringList{"Recent File List/File1"});
    EXPECT_EQ(StoredList(), QStringList{"File1=" + opened});
}

TEST_F(RecentFiles, AnEntryThatNoLongerOpensLeavesTheList)
{
    const QString kept = File(1);
    const QString gone = File(2);
    // The file opened last comes first in the list, so the one removed next is entry 0.
    ASSERT_TRUE(Start({kept, gone}));
    std::filesystem::remove(gone.toStdString());
    messages.Clear();
    // Needed before the entry is chosen: while its document is open, the file would only have its
    // window activated.
    App().CloseAllDocuments();
    App().OnOpenRecentFile(0);
    FlushEvents();
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"File open error!"});
    // The failed open takes its entry out of the list, the settings and the menu alike.
    EXPECT_EQ(App().RecentFiles().Files(), QStringList{kept});
    EXPECT_EQ(StoredList(), QStringList{"File1=" + kept});
    EXPECT_EQ(RecentMenu(App().MainFrame()).size(), 1);
}

}  // namespace
