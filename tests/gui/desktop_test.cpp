// What installing puts into the desktop: the MIME package tells our files by
// name and by their first bytes, and the desktop entry opens them with zamview.
// The test environment has the package where installing would put it.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>

namespace {

void Write(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

TEST(Desktop, TheMimePackageKnowsBothTypesByNameAndByTheirFirstBytes)
{
    QTemporaryDir dir;
    Write(dir.filePath("walk.zam"), std::string("ZAM\x10\x10\xc1", 6));
    Write(dir.filePath("walk.bin"), std::string("ZAM\x10\x10\xc1", 6));
    Write(dir.filePath("stream.dat"), std::string("TAV\0\x01\0\x40", 7));
    Write(dir.filePath("stream2.dat"), std::string("TAV\0\x02\0\x40", 7));
    Write(dir.filePath("named.zam"), std::string("neither", 7));
    Write(dir.filePath("named.tav"), std::string("neither", 7));
    // Text that begins with the three letters, and a stream version no decoder reads.
    Write(dir.filePath("tavern"), "TAVERN by the sea\n");
    Write(dir.filePath("version3.dat"), std::string("TAV\0\x03\0\x40", 7));

    const QMimeDatabase mime;
    const std::map<const char*, const char*> expected = {
        {"walk.zam", "image/x-zam"},     {"walk.bin", "image/x-zam"},
        {"stream.dat", "image/x-tav"},   {"stream2.dat", "image/x-tav"},
        {"named.zam", "image/x-zam"},    {"named.tav", "image/x-tav"},
        {"tavern", "text/plain"},        {"version3.dat", "application/octet-stream"},
    };
    for (const auto& [file, type] : expected)
        EXPECT_EQ(mime.mimeTypeForFile(dir.filePath(file)).name(), type) << file;
    // The older names stay aliases of the image types.
    EXPECT_EQ(mime.mimeTypeForName("application/x-zam").name(), "image/x-zam");
    EXPECT_EQ(mime.mimeTypeForName("application/x-tav").name(), "image/x-tav");
}

TEST(Desktop, TheDesktopEntryOpensEveryFileGivenForBothTypes)
{
    std::ifstream in(ZAM_SOURCE_DIR "/viewer/res/zamview.desktop");
    std::map<std::string, std::string> entry;
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            entry[line.substr(0, equals)] = line.substr(equals + 1);
    }
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Exec"], "zamview %F");
    EXPECT_EQ(entry["Icon"], "zamview");
    EXPECT_EQ(entry["MimeType"], "image/x-zam;image/x-tav;");

    const QMimeDatabase mime;
    for (const char* type : {"image/x-zam", "image/x-tav"})
        EXPECT_TRUE(mime.mimeTypeForName(QString::fromLatin1(type)).isValid()) << type;
}

TEST(Zamview, StartsOnTheSamplesAndKeepsRunning)
{
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // No session bus: a viewer the user runs meanwhile is not asked instead.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    viewer.setProcessEnvironment(environment);
    QStringList samples;
    for (const char* name : {"walk.zam", "layers.zam", "once.zam"})
        samples.append(QStringLiteral(ZAM_SAMPLES_DIR "/") + name);
    viewer.start(QStringLiteral(ZAM_PROGRAM_DIR "/zamview"), samples);
    ASSERT_TRUE(viewer.waitForStarted(5000));
    // Still running after a while: it opened the files and is playing them.
    EXPECT_FALSE(viewer.waitForFinished(1500)) << viewer.readAllStandardError().toStdString();
    viewer.terminate();
    viewer.waitForFinished(5000);
}

TEST(Zamview, HelpAndBadOptionsEndAtOnce)
{
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    viewer.setProcessEnvironment(environment);
    viewer.start(QStringLiteral(ZAM_PROGRAM_DIR "/zamview"), {"--help"});
    ASSERT_TRUE(viewer.waitForFinished(5000));
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_TRUE(viewer.readAllStandardOutput().contains("FILE"));
    viewer.start(QStringLiteral(ZAM_PROGRAM_DIR "/zamview"), {"--frobnicate"});
    ASSERT_TRUE(viewer.waitForFinished(5000));
    EXPECT_EQ(viewer.exitCode(), 2);
}

}  // namespace
