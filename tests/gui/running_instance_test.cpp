// One viewer per desktop session: a second start hands its files to the
// viewer that runs, over the session bus, and ends with status 0. Needs a
// session bus of its own: ctest runs it under dbus-run-session, which sets
// ZAM_TEST_SESSION_BUS; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "doc_template.h"
#include "gui_support.h"
#include "platform/running_instance.h"
#include "zam_app.h"
#include "zam_doc.h"

namespace {

using guitest::QPath;

class RunningInstance : public testing::Test, public guitest::ViewerTest {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("ZAM_TEST_SESSION_BUS"))
            GTEST_SKIP() << "needs a private session bus (ctest runs it under dbus-run-session)";
    }

    // zamview started as a user would, from dir; its exit status.
    int SecondStart(const QStringList& arguments)
    {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(QPath(dir));
        second.start(QStringLiteral(ZAM_PROGRAM_DIR "/zamview"), arguments);
        EXPECT_TRUE(second.waitForStarted(5000));
        // The first viewer answers from its event loop: keep it turning.
        const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; },
                                           10000);
        if (!ended) {
            second.kill();
            second.waitForFinished(5000);
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
};

TEST_F(RunningInstance, ASecondStartHandsItsFilesToTheFirstAndEnds)
{
    ASSERT_TRUE(Start());
    CRunningInstance instance(QStringLiteral(ZAMVIEW_APP_ID));
    ASSERT_EQ(instance.Register(), CRunningInstance::Registration::Registered);
    instance.SetOpenHandler([this](const QStringList& paths) { App().OnActivateRequest(paths); });

    // Relative names, from the second start's own directory; one that a URI
    // must escape.
    const auto plain = Put("plain.zam", guitest::V1Animation({guitest::RandomPicture(4, 2, 1)}, 1));
    const auto odd = Put("two words #1%.zam", guitest::V1Animation({guitest::RandomPicture(4, 2, 2)}, 1));
    EXPECT_EQ(SecondStart({"plain.zam", "two words #1%.zam"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return App().Template().DocumentCount() == 2; }, 5000));
    const auto documents = App().Template().Documents();
    EXPECT_EQ(App().Template().PathName(*documents[0]), QPath(plain));
    EXPECT_EQ(App().Template().PathName(*documents[1]), QPath(odd));

    // Without a file it only brings the running viewer forward.
    EXPECT_EQ(SecondStart({}), 0);
    guitest::FlushEvents();
    EXPECT_EQ(App().Template().DocumentCount(), 2);
    EXPECT_TRUE(messages.Messages().empty());

    // A broken file is the running viewer's to report; the start still ends well.
    Put("broken.zam", {'Z', 'A', 'M'});
    EXPECT_EQ(SecondStart({"broken.zam"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.Messages().empty(); }, 5000));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"ZAM Decoding fail!"});
}

TEST(RunningInstanceName, TheObjectPathFollowsTheBusName)
{
    EXPECT_EQ(CRunningInstance::ObjectPath("org.zamview.ZamView"), "/org/zamview/ZamView");
    EXPECT_EQ(CRunningInstance::ObjectPath("org.example.my-app"), "/org/example/my_app");
}

}  // namespace
