// Runs the widget tests in one QApplication, made only when tests run (not
// when they are merely listed), with the settings and the desktop's data
// directories of the user pointed into a scratch directory: the tests never
// read or touch the settings of whoever runs them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

class QtEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        const QString root = m_home->path();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root));
        // The MIME package, as installing it would place it.
        QDir().mkpath(root + QStringLiteral("/data/mime/packages"));
        QFile::copy(QStringLiteral(ZAM_SOURCE_DIR "/viewer/res/zamview-mime.xml"),
                    root + QStringLiteral("/data/mime/packages/zamview.xml"));
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

    void TearDown() override
    {
        m_application.reset();
        m_home.reset();
    }

private:
    int m_argc = 1;
    char m_name[10] = "gui_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QApplication> m_application;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
