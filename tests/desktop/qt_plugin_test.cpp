// The installed Qt image-format plugin, found through QT_PLUGIN_PATH alone
// (this program does not link it): QImageReader and QMovie read every sample
// with the document's frames, durations and loop, as the installed zamtool
// shows them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMovie>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

QString Installed(const QString& path)
{
    return qEnvironmentVariable("ZAM_PREFIX") + QLatin1Char('/') + path;
}

// Runs the tool to its end and returns its standard output. A nonzero exit is recorded against the
// calling test together with standard error, but the output is still returned; ASSERT_EQ would not
// compile in a function that returns a value.
QByteArray Zamtool(const QStringList& arguments)
{
    QProcess zamtool;
    zamtool.start(Installed(QStringLiteral("bin/zamtool")), arguments);
    zamtool.waitForFinished(30000);
    EXPECT_EQ(zamtool.exitCode(), 0) << zamtool.readAllStandardError().toStdString();
    return zamtool.readAllStandardOutput();
}

// One sample as the viewer plays it.
struct Document {
    QString path;
    QList<QImage> frames;  // RGB32
    QList<int> durationsMs;
    bool loop = false;
    int colourCount = 0;
};

// Loads a document once per process and keeps it, since each load runs zamtool twice and several
// tests ask for the same paths. The tool's output is the reference that the plugin's results are
// held against.
const Document& DocumentOf(const QString& path)
{
    static std::map<QString, std::unique_ptr<Document>> documents;
    std::unique_ptr<Document>& document = documents[path];
    if (document)
        return *document;
    document = std::make_unique<Document>();
    document->path = path;
    const QJsonObject info =
        QJsonDocument::fromJson(Zamtool({"info", "--quiet", "--json", path})).array().at(0).toObject();
    // A tick is 100 ms, so a delay of 3 becomes 300.
    for (const QJsonValue ticks : info["frameDelays"].toArray())
        document->durationsMs.append(ticks.toInt() * 100);
    document->loop = info["loop"].toBool();
    document->colourCount = 1 << (info["bitsPerPixel"].toInt() == 2 ? 2 : info["bitsPerPixel"].toInt());
    // Deleted with its files on return, so the frames have to be loaded into memory before that.
    QTemporaryDir directory;
    Zamtool({"frames", "--quiet", path, "-o", directory.path()});
    // Files are numbered from 000. One that is missing loads as a null image, which SamePicture
    // then reports as a size difference.
    for (int i = 0; i < info["frameCount"].toInt(); ++i)
        document->frames.append(
            QImage(directory.filePath(QString::asprintf("frame-%03d.png", i)))
                .convertToFormat(QImage::Format_RGB32));
    return *document;
}

// The samples and the tests' own animations (one has a frame of delay 0).
QStringList Samples()
{
    // Sorted by name within each folder, so runs see the same order and the interleaving test the
    // same pairs.
    QStringList paths;
    for (const char* variable : {"ZAM_SAMPLES", "ZAM_FIXTURES"}) {
        const QDir directory(qEnvironmentVariable(variable));
        for (const QString& name : directory.entryList({"*.zam", "*.tav"}, QDir::Files, QDir::Name))
            paths.append(directory.filePath(name));
    }
    return paths;
}

// A frame the viewer never leaves (delay 0) stays up for a day under QMovie.
int QtDelay(int durationMs)
{
    return durationMs == 0 ? 24 * 60 * 60 * 1000 : durationMs;
}

// Same size and the same colour at every pixel.
::testing::AssertionResult SamePicture(const QImage& image, const QImage& frame)
{
    // Checked first, because the loop reads both pictures with the bounds of one.
    if (image.size() != frame.size())
        return ::testing::AssertionFailure() << "size differs";
    // The plugin gives indexed pictures and DocumentOf gives RGB32; in RGB32 alpha reads as
    // opaque, so only colours are compared.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != frame.pixel(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    return ::testing::AssertionSuccess();
}

TEST(QtPlugin, BothFormatsAreKnownByNameAndByMimeType)
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    EXPECT_TRUE(formats.contains("zam"));
    EXPECT_TRUE(formats.contains("tav"));
    const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    EXPECT_TRUE(types.contains("image/x-zam"));
    EXPECT_TRUE(types.contains("image/x-tav"));
}

TEST(QtPlugin, QImageReaderReadsEverySampleAsTheDocumentsFrames)
{
    for (const QString& path : Samples()) {
        SCOPED_TRACE(path.toStdString());
        const Document& document = DocumentOf(path);
        QImageReader reader(path);
        ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        EXPECT_EQ(reader.format(), path.endsWith(".zam") ? "zam" : "tav");
        // Size, format and counts are asked for before the first read and must not use up a frame:
        // the loop below still starts at frame 0.
        EXPECT_EQ(reader.size(), document.frames[0].size());
        EXPECT_EQ(reader.imageFormat(), QImage::Format_Indexed8);
        EXPECT_EQ(reader.imageCount(), document.frames.size());
        EXPECT_EQ(reader.supportsAnimation(), document.frames.size() > 1);
        // Qt's meaning: -1 repeats for ever, 0 plays once.
        EXPECT_EQ(reader.loopCount(), document.loop ? -1 : 0);
        for (int i = 0; i < document.frames.size(); ++i) {
            ASSERT_TRUE(reader.canRead()) << i;
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << i << reader.errorString().toStdString();
            EXPECT_EQ(image.format(), QImage::Format_Indexed8);
            EXPECT_EQ(image.colorCount(), document.colourCount);
            EXPECT_TRUE(SamePicture(image, document.frames[i])) << "frame " << i;
            EXPECT_EQ(reader.currentImageNumber(), i);
            // After reading frame i the delay is that of frame i itself, the time it stays up
            // before the next.
            EXPECT_EQ(reader.nextImageDelay(), QtDelay(document.durationsMs[i])) << i;
        }
        // The reader stops after the last frame even when the document loops; starting over is
        // left to the caller, such as QMovie.
        EXPECT_FALSE(reader.canRead());
        EXPECT_TRUE(reader.read().isNull());

        // Back to any frame, last first.
        for (int i = document.frames.size() - 1; i >= 0; --i) {
            // Each jump goes back from where the last read ended, so a handler that can only read
            // on would fail.
            ASSERT_TRUE(reader.jumpToImage(i));
            EXPECT_TRUE(SamePicture(reader.read(), document.frames[i])) << "jump to " << i;
        }
        EXPECT_FALSE(reader.jumpToImage(document.frames.size()));
    }
}

TEST(QtPlugin, FilesAreKnownByTheirContent)
{
    QTemporaryDir directory;
    for (const QString& path : Samples()) {
        SCOPED_TRACE(path.toStdString());
        const QString unnamed = directory.filePath(QFileInfo(path).completeBaseName() + ".bin");
        // QFile::copy does not overwrite, so no two samples may share a base name: a.zam and a.tav
        // would both become a.bin and stop the test.
        ASSERT_TRUE(QFile::copy(path, unnamed));
        QImageReader reader(unnamed);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(reader.format(), path.endsWith(".zam") ? "zam" : "tav");
        EXPECT_TRUE(SamePicture(image, DocumentOf(path).frames[0]));
        EXPECT_EQ(QImageReader::imageFormat(unnamed), "zam" == reader.format() ? "zam" : "tav");
    }
}

TEST(QtPlugin, QMoviePlaysEverySampleAsTheDocument)
{
    for (const QString& path : Samples()) {
        SCOPED_TRACE(path.toStdString());
        const Document& document = DocumentOf(path);
        QMovie movie(path);
        ASSERT_TRUE(movie.isValid()) << movie.lastErrorString().toStdString();
        EXPECT_EQ(movie.frameCount(), document.frames.size());
        EXPECT_EQ(movie.loopCount(), document.loop ? -1 : 0);
        for (int i = 0; i < document.frames.size(); ++i) {
            // Stepping by hand needs no timer, so a frame that stays up for a day does not hold
            // the test.
            ASSERT_TRUE(movie.jumpToNextFrame()) << i;
            EXPECT_EQ(movie.currentFrameNumber(), i);
            EXPECT_TRUE(SamePicture(movie.currentImage(), document.frames[i])) << "frame " << i;
            EXPECT_EQ(movie.nextFrameDelay(), QtDelay(document.durationsMs[i])) << i;
        }
        ASSERT_TRUE(movie.jumpToFrame(0));
        EXPECT_TRUE(SamePicture(movie.currentImage(), document.frames[0]));
    }
}

TEST(QtPlugin, TwoAnimationsReadInterleavedGiveTheFramesOfEachAlone)
{
    const QStringList samples = Samples();
    // Samples go in pairs (0, 1), (2, 3) and so on; with an odd number the last is left out.
    for (int a = 0; a + 1 < samples.size(); a += 2) {
        const QString first = samples[a];
        const QString second = samples[a + 1];
        SCOPED_TRACE((first + " with " + second).toStdString());
        QImageReader one(first);
        QImageReader other(second);
        // zamtool decodes in a process of its own, so a load here cannot disturb the two open
        // readers.
        const Document& oneAlone = DocumentOf(first);
        const Document& otherAlone = DocumentOf(second);
        const qsizetype longest = std::max(oneAlone.frames.size(), otherAlone.frames.size());
        // The readers take turns while both have frames; with 2 and 5 frames the second reads its
        // last three alone.
        for (qsizetype i = 0; i < longest; ++i) {
            if (i < oneAlone.frames.size()) {
                EXPECT_TRUE(SamePicture(one.read(), oneAlone.frames[i])) << first.toStdString() << i;
            }
            if (i < otherAlone.frames.size()) {
                EXPECT_TRUE(SamePicture(other.read(), otherAlone.frames[i])) << second.toStdString() << i;
            }
        }
    }
}

TEST(QtPlugin, ABrokenFileReadsNoImage)
{
    QTemporaryDir directory;
    for (const QString& path : Samples()) {
        SCOPED_TRACE(path.toStdString());
        QFile sample(path);
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QString broken = directory.filePath("broken-" + QFileInfo(path).fileName());
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(sample.read(sample.size() / 2));
        // Closing writes out what is still buffered before the reader opens the file.
        out.close();
        QImageReader reader(broken);
        // Half a file may still have a whole header, so the damage has to be found before the
        // first frame is handed out.
        EXPECT_FALSE(reader.canRead());
        EXPECT_LE(reader.imageCount(), 0);  // Qt answers -1 once the reader has failed
        EXPECT_TRUE(reader.read().isNull());
        QMovie movie(broken);
        EXPECT_FALSE(movie.isValid());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest has taken its own flags out of argv by now. The object lives until RUN_ALL_TESTS
    // returns, as Qt's GUI classes expect an application.
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
