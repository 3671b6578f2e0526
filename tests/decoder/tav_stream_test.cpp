// The TAV stream machine driven by a recording host, and the front end as its
// host: request sequences, the refusals of the scan, tokens and cancelling,
// the header summary, and truncated streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <png.h>

#include <csetjmp>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "tav/tav_decoder_state.h"
#include "tav/tav_records.h"
#include "tav/tav_stream.h"
#include "tav_deflate_writer.h"
#include "tav_range_encoder.h"
#include "tav_writer.h"

namespace zamtest {
namespace {

// One entry of the recorder's log. Offset, length and resume are filled in for data requests
// alone; for other events they keep their defaults, so a zero length there says nothing about the
// stream.
struct Event {
    int type;
    int offset = 0;
    int length = 0;
    bool resume = false;
};

// The stream state the machine runs on in these tests.
TavDecoderState& State() {
    // Allocated once and never freed, so the same state serves every test of the process. What a
    // test reads from State() after a scan is therefore the result of the latest run, and a second
    // Scan overwrites it.
    static auto* state = new TavDecoderState{};
    return *state;
}

// A host that serves requests from its file (refusing any past its end) and
// records every event.
struct Recorder {
    // The machine is handed the recorder's address as its user argument, so a recorder has to
    // outlive the run it hosts and must not move while that run can still call it.
    explicit Recorder(TavBytes bytes, TavDecoderState& state = State()) : tav(&state), file(std::move(bytes)) {}
    TavDecoderState* tav;
    TavBytes file;
    std::vector<Event> events;
    // The step function and token most recently handed over. Run() calls them as a pair, so both
    // are replaced together; a step with the token of an earlier run does nothing.
    TavStepFunction resume = nullptr;
    TavRequestFrameFunction requestFrame = nullptr;
    int token = 0;

    // Returns 1 when the event is accepted and 0 when a request can't be served. The type of
    // record depends on the event, so it is cast only inside the branch for that event.
    int Handle(int event, void* record) {
        Event e{event};
        if (event == TavEventNeedData) {
            const auto* r = static_cast<const TavDataRequest*>(record);
            e = Event{event, r->offset, r->length, r->resume != nullptr};
            // Logged before the bounds are checked, so a refused request still appears in the log,
            // with the offset and length that were asked for.
            events.push_back(e);
            // A request without a step function leaves the earlier one in place, so Run() goes on
            // from the last point at which the machine could be resumed.
            if (r->resume) resume = r->resume, token = r->token;
            // Negative values are refused before the cast. An offset of -1 with a length of 1
            // would otherwise wrap to a sum of 0 and pass the comparison with the file size.
            // Widening the offset first also keeps the addition out of int.
            if (r->offset < 0 || r->length < 0 ||
                static_cast<std::size_t>(r->offset) + r->length > file.size())
                return 0;
            std::memcpy(r->dest, file.data() + r->offset, static_cast<std::size_t>(r->length));
            return 1;
        }
        if (event == TavEventYield) {
            const auto* r = static_cast<const TavResumeInfo*>(record);
            resume = r->step, token = r->token;
        }
        // Ready brings a different function: frames are asked for through requestFrame with this
        // token, as FrameRequestsOutsideTheIndexFail does. The stored resume function is left as
        // it was.
        if (event == TavEventReady) {
            const auto* r = static_cast<const TavResumeInfo*>(record);
            requestFrame = r->requestFrame, token = r->token;
        }
        events.push_back(e);
        return 1;
    }

    // -1 stands for an empty log; Run() then returns at once, without calling a resume function
    // that was never set.
    int Last() const { return events.empty() ? -1 : events.back().type; }

    // Resumes until the run waits for nothing more.
    void Run() {
        // The bound turns a machine that keeps asking or yielding forever into a failed
        // expectation instead of a hanging test.
        for (int i = 0; i < 100000; ++i) {
            const std::size_t before = events.size();
            // Data requests and yields are the two events that leave work to resume. After ready,
            // failed, header, cancelled or frame done there is no step to take, and the event
            // stays last for the test to inspect.
            if (Last() != TavEventNeedData && Last() != TavEventYield) return;
            resume(*tav, token);
            // A step that records nothing, as one with a stale token does, would repeat without
            // change, so the loop ends here.
            if (events.size() == before) return;
        }
    }

    // Lengths in the order of asking, refused requests included, so that a test can compare the
    // whole reading pattern of a scan with one list.
    std::vector<int> RequestLengths() const {
        std::vector<int> lengths;
        for (const Event& e : events)
            if (e.type == TavEventNeedData) lengths.push_back(e.length);
        return lengths;
    }
};

// The host callback: the user argument is the recorder.
int RecorderHost(int event, void* recorder, void* record) {
    return static_cast<Recorder*>(recorder)->Handle(event, record);
}

// Shared by the scans of this file and not cleared between them. The 34,000 bytes of the second
// cover the largest need tested below, the 33,280 bytes of the range model.
std::uint8_t work1[65536], work2[34000];

// Runs a full scan of file with fresh buffers; the recorder keeps the events
// (and stays the machine's host for frame requests).
std::unique_ptr<Recorder> Scan(const TavBytes& file, int work2Size = sizeof work2, int work1Size = sizeof work1) {
    // Held on the heap because the machine keeps the raw pointer after Scan returns. Passing the
    // unique_ptr out leaves the recorder at the same address, so later frame requests still reach
    // it.
    auto r = std::make_unique<Recorder>(file);
    // The state is shared, so the error of an earlier scan is cleared first; the code a test reads
    // afterwards then belongs to this run.
    DecodeClearError(State().error);
    // The same 16, 8 and 8 as in the image record of kRecords, the header most of the streams here
    // begin with.
    State().geometry = TavFrameGeometry{16, 8, 8, nullptr, nullptr};
    TavInit(State(), work1, work1Size, work2, work2Size);
    // Starting already sends the first data request, which gives the recorder its resume function
    // and token. Run() depends on that, since it does nothing while the log is empty.
    TavStart(State(), r.get(), RecorderHost);
    r->Run();
    return r;
}

// The common header: 16 by 8 pixels at depth 8, play mode 0, two frames announced. The tests of a
// second header change one of these values at a time.
const TavBytes kRecords = TavJoin({TavImageRecord(16, 8, 8, 0), TavFramesRecord(2)});

// The stream is left open, without an end-of-stream chunk, so that a test can append chunks. Each
// call gives a new writer, and nothing carries over between cases.
TavWriter Headed() {
    TavWriter w;
    w.Header(kRecords);
    return w;
}

TEST(TavStream, HeaderOnlyRunSendsFourRequestsThenTheHeader) {
    const TavBytes file = Headed().End().Bytes();
    Recorder r(file);
    // Set here because this run is started directly and doesn't go through Scan, which would fill
    // in the geometry.
    State().geometry.frameDepth = 8;
    TavStartHeader(State(), &r, RecorderHost);
    // Taken before the run so that the last step can use the token the run began with: even that
    // one must have no effect once the header has been delivered.
    const int token = r.token;
    r.Run();
    ASSERT_EQ(r.events.size(), 5u);
    // Offset and length of each request, every one starting where the last ended: 7 bytes of
    // stream header, 3 of chunk header at 7, the 2-byte record length at 10, and the records at
    // 12.
    const int expected[][2] = {{0, 7}, {7, 3}, {10, 2}, {12, static_cast<int>(kRecords.size())}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.events[i].type, TavEventNeedData);
        EXPECT_EQ(r.events[i].offset, expected[i][0]) << i;
        EXPECT_EQ(r.events[i].length, expected[i][1]) << i;
    }
    EXPECT_EQ(r.Last(), TavEventHeader);
    TavStep(State(), token);  // the run is over: nothing follows
    EXPECT_EQ(r.events.size(), 5u);
}

TEST(TavStream, TokensGrowByFourAndStaleOnesDoNothing) {
    const TavBytes file = Headed().End().Bytes();
    Recorder a(file), b(file);
    State().geometry.frameDepth = 8;
    TavStart(State(), &a, RecorderHost);
    const int first = a.token;
    // Tokens are multiples of four and a new run adds four, so the token of the next run is first
    // + 4.
    EXPECT_EQ(first % 4, 0);
    // One step is needed before the second start: a run in progress is what the new start has to
    // cancel, and the cancelled event goes to the old host, not to the new one.
    a.resume(State(), first);  // into the scan: the run is now in progress
    TavStartHeader(State(), &b, RecorderHost);
    EXPECT_EQ(b.token, first + 4);
    EXPECT_EQ(a.Last(), TavEventCancelled);
    const std::size_t seen = a.events.size();
    TavStep(State(), first);  // stale
    // Frame requests check the token as steps do. With the old one neither host hears anything: a
    // keeps its count, and b still has just the request made by its own start.
    TavRequestFrame(State(), 0, work1, first);
    EXPECT_EQ(a.events.size(), seen);
    EXPECT_EQ(b.events.size(), 1u);
    b.Run();
    EXPECT_EQ(b.Last(), TavEventHeader);
    EXPECT_EQ(a.events.size(), seen);
}

TEST(TavStream, BadStreamHeadersFailAfterTheFirstRequest) {
    // The loop takes a copy because the elements of an initializer list are const, while Header()
    // appends to the writer. Versions 0 and 3 lie just outside the accepted 1 and 2; the third
    // case spoils byte three of a valid version.
    for (TavWriter w : {TavWriter(0), TavWriter(3), TavWriter(1).ByteThree(1)}) {
        const auto r = Scan(w.Header(kRecords).End().Bytes());
        // Two events mean one request and the failure: the stream header is judged from its 7
        // bytes before a chunk header is asked for.
        ASSERT_EQ(r->events.size(), 2u);
        EXPECT_EQ(r->events[1].type, TavEventFailed);
        EXPECT_EQ(State().error.code, ZAM_ERROR_STREAM_HEADER);
    }
    for (int version : {1, 2}) EXPECT_EQ(Scan(TavWriter(version).Header(kRecords).End().Bytes())->Last(), TavEventReady);
    TavBytes magic = Headed().End().Bytes();
    magic[1] = 'X';
    EXPECT_EQ(Scan(magic)->events.size(), 2u);
}

TEST(TavStream, UnrecognisedChunksAreSkippedInPiecesBeforeTheDeclaredLength) {
    const TavBytes big(5000, 0x55);
    const auto r = Scan(Headed().Chunk(9, big).End().Bytes());
    EXPECT_EQ(r->Last(), TavEventReady);
    const std::vector<int> lengths = r->RequestLengths();
    // After the four header requests come the 3-byte chunk header, the 5,000 payload bytes as
    // 2,048 + 2,048 + 904, and the 3-byte header of the end chunk.
    const std::vector<int> expected{7, 3, 2, static_cast<int>(kRecords.size()), 3, 2048, 2048, 904, 3};
    EXPECT_EQ(lengths, expected);

    // The chunk header ends at the declared length, or beyond it: the run fails.
    TavWriter w = Headed();
    // The offset just past the 3-byte header of the chunk about to be added. A declared length
    // equal to it, or one less, must fail.
    const int after = w.Position() + 3;
    for (int declared : {after, after - 1}) {
        // Copied so that every declared length is tried on the same stream prefix.
        TavWriter c = w;
        EXPECT_EQ(Scan(c.Chunk(9, {1, 2}).End().DeclaredLength(declared).Bytes())->Last(),
                  TavEventFailed)
            << declared;
    }
    TavWriter ok = w;
    // One byte more is enough, although the two payload bytes then reach a byte past the declared
    // length and the end chunk lies beyond it altogether.
    EXPECT_EQ(Scan(ok.Chunk(9, {1, 2}).End().DeclaredLength(after + 1).Bytes())->Last(), TavEventReady);
}

TEST(TavStream, FrameIndexKeepsTheFirst128Chunks) {
    TavWriter w = Headed();
    std::vector<int> offsets;
    // Two chunks more than the index holds. The surplus is dropped without failing the run, and
    // entry 127 is still the 128th chunk, so later chunks don't overwrite earlier ones.
    for (int i = 0; i < 130; ++i) {
        offsets.push_back(w.Position());
        w.Frame({static_cast<std::uint8_t>(i), 0, 0});
    }
    EXPECT_EQ(Scan(w.End().Bytes())->Last(), TavEventReady);
    const TavFrameIndex& index = State().records.frameIndex;
    ASSERT_EQ(index.count, 128);
    EXPECT_EQ(index.entries[0].offset, offsets[0]);
    // The entry covers the whole chunk: 3 header bytes plus 3 payload bytes. The 2,048-byte limit
    // tested in RefusedStreams is measured on this same sum.
    EXPECT_EQ(index.entries[0].length, 6);
    EXPECT_EQ(index.entries[127].offset, offsets[127]);
}

TEST(TavStream, ObjectsPassedOverKeepTheirPlace) {
    const TavBytes file = Headed()
                              .Object({.index = 2, .width = 4, .height = 4, .coding = 5}, TavBytes(30, 1))
                              .Object({.index = 9, .width = 8, .height = 2, .coding = 5}, TavBytes(3, 1))
                              .End()
                              .Bytes();
    EXPECT_EQ(Scan(file)->Last(), TavEventReady);
    const TavObject* objects = State().records.objects;
    // An object whose coding isn't decoded gets a position but uses up no storage, so the next one
    // starts at the same address. Its data length isn't compared with its size either: 30 and 3
    // bytes here, for two objects of 16.
    EXPECT_EQ(objects[2].pixels, work1);
    EXPECT_EQ(objects[9].pixels, work1);
    EXPECT_FALSE(TavObjectDecoded(State(), 2));
    EXPECT_FALSE(TavObjectDecoded(State(), 9));
    EXPECT_EQ(objects[9].width, 8);
    EXPECT_EQ(objects[3].width, 0);  // no record defines it
}

// Every payload the chunk buffer must hold, and the other refusals of the scan.
TEST(TavStream, RefusedStreams) {
    struct Case {
        std::string name;
        TavBytes file;
        // Stays at ZAM_OK in the accepted list, where the cause isn't compared.
        int cause = ZAM_OK;
    };
    auto headed = [] { return Headed(); };
    TavBytes headerPayload = TavWriter().Chunk(7, TavBytes(2049, 0)).End().Bytes();
    // The chunk itself holds just the two length bytes, 0x0801 = 2,049, and the records follow it
    // raw. The chunk is thus small enough, and it is the record length that breaks the limit.
    TavBytes recordBytes = TavWriter().Chunk(7, {0x08, 0x01}).Raw(TavBytes(2049, 0)).End().Bytes();
    const Case cases[] = {
        {"header payload over 2,048 bytes", headerPayload, ZAM_ERROR_CHUNK},
        {"header records over 2,048 bytes", recordBytes, ZAM_ERROR_CHUNK},
        {"header chunk with L below 2", TavWriter().Chunk(7, {0}).End().Bytes(), ZAM_ERROR_CHUNK},
        {"object record over 2,048 bytes", headed().Chunk(4, TavBytes(2049, 1)).Raw({0, 0}).End().Bytes(), ZAM_ERROR_CHUNK},
        {"object record of 6 bytes", headed().Chunk(4, {1, 2, 2, 5, 0, 0}).Raw({0, 0}).End().Bytes(), ZAM_ERROR_OBJECT_RECORD},
        {"object before the header",
         TavWriter().Object({.width = 2, .height = 2, .coding = 5}, {}).Header(kRecords).End().Bytes(), ZAM_ERROR_NO_HEADER},
        {"frame chunk of L + 3 over 2,048 bytes", headed().Frame(TavBytes(2046, 0)).End().Bytes(), ZAM_ERROR_CHUNK},
        {"frame chunk with L below 2", headed().Frame({1}).End().Bytes(), ZAM_ERROR_CHUNK},
        {"tables payload over 2,048 bytes", headed().Tables(TavBytes(2049, 0)).End().Bytes(), ZAM_ERROR_CHUNK},
        {"end of stream before any header", TavWriter().End().Bytes(), ZAM_ERROR_NO_HEADER},
        {"no end-of-stream chunk", headed().Bytes(), ZAM_ERROR_NO_END},
        {"second header changing the width",
         headed().Header(TavJoin({TavImageRecord(17, 8, 8, 0)})).End().Bytes(), ZAM_ERROR_HEADER_MISMATCH},
        {"second header changing the depth",
         headed().Header(TavJoin({TavImageRecord(16, 8, 4, 0)})).End().Bytes(), ZAM_ERROR_HEADER_MISMATCH},
        {"second header changing the frame count", headed().Header(TavFramesRecord(3)).End().Bytes(), ZAM_ERROR_HEADER_MISMATCH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scan(c.file)->Last(), TavEventFailed) << c.name;
        // The cause is compared as well as the failure, so a stream refused for some other reason
        // than the one its case names doesn't pass.
        EXPECT_EQ(State().error.code, c.cause) << c.name;
    }
    const TavBytes object = headed().Object({.width = 20, .height = 20, .coding = 5}, {}).End().Bytes();
    // At depth 8 the object needs 20 * 20 = 400 bytes: a first work buffer of 399 is refused and
    // one of 400 is enough. The size is checked even though coding 5 is passed over and stores no
    // pixels.
    EXPECT_EQ(Scan(object, sizeof work2, 399)->Last(), TavEventFailed);
    EXPECT_EQ(State().error.code, ZAM_ERROR_OBJECT_STORAGE);
    EXPECT_EQ(Scan(object, sizeof work2, 400)->Last(), TavEventReady);

    // Within the bounds the same chunks are read.
    const Case accepted[] = {
        {"frame chunk of 2,048 bytes", headed().Frame(TavBytes(2045, 0)).End().Bytes()},
        {"unrecognised chunk of 2,049 bytes", headed().Chunk(12, TavBytes(2049, 0)).End().Bytes()},
        {"second header that agrees",
         headed().Header(TavJoin({TavImageRecord(16, 8, 8, 0), TavDelaysRecord(300)})).End().Bytes()},
    };
    // 2,045 payload bytes plus the 3 of the chunk header are exactly 2,048. The unrecognised chunk
    // may be longer because it is skipped in pieces and never has to fit the buffer whole.
    for (const Case& c : accepted) EXPECT_EQ(Scan(c.file)->Last(), TavEventReady) << c.name;
}

TEST(TavStream, ASecondHeaderIsReportedAgain) {
    const auto r = Scan(Headed().Header(TavDelaysRecord(300)).End().Bytes());
    int headers = 0;
    for (const Event& e : r->events) headers += e.type == TavEventHeader;
    EXPECT_EQ(headers, 2);
    // kRecords carries no delays record, so this value can only come from the second header: an
    // agreeing header is applied and not merely compared.
    EXPECT_EQ(State().records.header.delays[0], 300);
}

TEST(TavStream, SmallWorkBuffer2FailsTheCodingsThatNeedIt) {
    // The range model takes 33,280 bytes, the PNG window 32,768; deflate
    // codes have storage of their own.
    const TavBytes pixels{1, 2, 3, 4};
    // Each size is tried at the limit and one byte below it. Coding 0 is the range coder, 1
    // deflate and 16 PNG; deflate has to work with no second buffer at all.
    struct Case {
        int coding;
        int work2Size;
        int last;
    };
    const Case cases[] = {
        {0, 33279, TavEventFailed}, {0, 33280, TavEventReady},  {16, 32767, TavEventFailed},
        {16, 32768, TavEventReady}, {1, 0, TavEventReady},
    };
    for (const Case& c : cases) {
        TavWriter w = Headed();
        const TavObjectFields fields{.width = 2, .height = 2};
        if (c.coding == 0) w.RangeObject(fields, pixels);
        if (c.coding == 1) w.DeflateObject(fields, pixels);
        if (c.coding == 16) w.PngObject(fields, pixels, 2);
        EXPECT_EQ(Scan(w.End().Bytes(), c.work2Size)->Last(), c.last) << c.coding << " " << c.work2Size;
    }
}

TEST(TavStream, FrameRequestsOutsideTheIndexFail) {
    // Two frames announced, one indexed: only that one is composed.
    const TavBytes file = Headed().Frame({0, 0, 0}).End().Bytes();
    for (int frame : {0, 1, 2, -1}) {
        // Scanned anew for every request, so that the failure of one frame number can't influence
        // the next.
        const auto r = Scan(file);
        ASSERT_EQ(r->Last(), TavEventReady);
        // The request goes through the function and token that the ready event delivered. Frame 1
        // is below the announced count of two and still fails, because the index has an entry for
        // frame 0 alone.
        r->requestFrame(State(), frame, work1, r->token);
        r->Run();
        EXPECT_EQ(r->Last(), frame == 0 ? TavEventFrameDone : TavEventFailed) << frame;
        if (frame != 0) {
            EXPECT_EQ(State().error.code, ZAM_ERROR_FRAME_INDEX) << frame;
        }
    }
}

// ---- objects ----

// The decoded objects of a stream as the front end leaves them, scanned with
// zero-filled buffers; empty when the scan fails.
std::map<int, TavBytes> DecodedObjects(const TavBytes& file) {
    // Static, because the front end goes on pointing into these buffers after the return:
    // RangeCodedObjectsDecodeExactlyBackToBack asks for the objects again and compares their
    // addresses.
    static std::uint8_t w1[65536], w2[34000];
    // Cleared on every call. The tests of short data expect zeros behind the decoded bytes, and
    // leftovers of an earlier stream would show up there.
    std::memset(w1, 0, sizeof w1);
    std::memset(w2, 0, sizeof w2);
    int frameCount, width, height, variableDelay, bpp, playOnce, delays[256];
    std::map<int, TavBytes> objects;
    if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                         delays, 256, &bpp, &playOnce) != 1)
        return objects;
    // A zero width or height is replaced by 256. The header has to be read before this call, as it
    // supplies both values.
    DecodeInit(w1, sizeof w1, w2, sizeof w2, width ? width : 256, height ? height : 256);
    int prepared = 0;
    // DecodePrepare returns 0 while there is more to do, 1 when the scan is complete and -1 on
    // failure, so it is called until the result is not zero. The cap keeps a scan without progress
    // from looping forever.
    for (int calls = 0; prepared == 0 && calls < 1000000; ++calls) prepared = DecodePrepare(file.data(), file.size());
    if (prepared != 1) return objects;
    for (int i = 0; i < TavMaxObjects; ++i) {
        DecodeObject object{};
        // Objects that were passed over are known but not decoded, and stay out of the map. The
        // pixels are copied, so a result remains valid when the next call reuses the buffers.
        if (DecodeGetObject(i, &object) == 1 && object.decoded)
            objects[i] = TavBytes(object.pixels, object.pixels + object.size);
    }
    return objects;
}

// A cartoon-like picture: flat areas with edges and a little noise.
TavBytes CartoonBytes(int width, int height, std::mt19937& random) {
    // Tiles of 12 by 9 pixels take the values 0, 30, up to 180, and about one pixel in 23 gets a
    // random amount added. The sum may exceed a byte and wraps: 180 + 255 = 435 is stored as 179.
    TavBytes bytes(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((x / 12 + y / 9) % 7 * 30 + (random() % 23 == 0 ? random() % 256 : 0));
    return bytes;
}

// Values run from 0 to levels - 1, so 256 gives the full byte range and 3 gives long stretches of
// few symbols. levels must be at least 1, as it is the divisor.
TavBytes RandomBytes(std::size_t count, int levels, std::mt19937& random) {
    TavBytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % static_cast<unsigned>(levels));
    return bytes;
}

TEST(TavObjects, RangeCodedObjectsDecodeExactlyBackToBack) {
    // A fixed seed makes the data the same on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int depth : {1, 2, 4, 8}) {
        TavWriter w;
        w.Header(TavImageRecord(64, 64, depth, 0));
        std::map<int, TavBytes> expected;
        // Rows of whole bytes: 255 pixels wide only at depth 8.
        const int sizes[][2] = {{8, 1}, {64, 40}, {depth == 8 ? 255 : 248, 200}, {16, 16}};
        for (int i = 0; i < 4; ++i) {
            const int width = sizes[i][0], height = sizes[i][1];
            // Bytes, not pixels: 248 by 200 at depth 1 takes 6,200 bytes. At depth 8 the four
            // objects need 8 + 2,560 + 51,000 + 256 = 53,824 bytes together, which fits the 65,536
            // of work buffer 1.
            const std::size_t count = static_cast<std::size_t>(width) * height * depth / 8;
            // Runs, few values and noise, so that every branch of the coder is met.
            TavBytes bytes = i == 2 ? TavBytes(count, 0x11) : RandomBytes(count, i == 1 ? 3 : 256, random);
            // Every 97th byte of the constant data is replaced by the low byte of its position,
            // which breaks one long run into many of up to 96 bytes.
            if (i == 2) for (std::size_t k = 0; k < count; k += 97) bytes[k] = static_cast<std::uint8_t>(k);
            expected[10 + i] = bytes;
            w.Object({.index = 10 + i, .width = width, .height = height, .coding = 0}, TavRangeEncode(bytes));
        }
        const TavBytes file = w.End().Bytes();
        // Comparing whole maps also shows that no object beyond the four was decoded.
        EXPECT_EQ(DecodedObjects(file), expected) << depth;
        // In stream order, one after the other in work buffer 1.
        DecodeObject o[4]{};
        for (int i = 0; i < 4; ++i) ASSERT_EQ(DecodeGetObject(10 + i, &o[i]), 1);
        EXPECT_EQ(o[1].pixels, o[0].pixels + o[0].size);
        EXPECT_EQ(o[3].pixels, o[2].pixels + o[2].size);
    }
}

TEST(TavObjects, RangeRequestsStayInTheirWindowsAndYield) {
    std::mt19937 random(9);
    const TavBytes bytes = CartoonBytes(200, 150, random);
    const TavRangeCoded coded = TavRangeEncodeDetailed(bytes.data(), bytes.size());
    ASSERT_GE(coded.windowOffsets.size(), 2u);
    TavWriter w = Headed();
    // Where the coded data begins: past the 3-byte chunk header, the 7-byte object record and the
    // 2-byte data length.
    const int dataStart = w.Position() + 3 + 7 + 2;
    const TavBytes file = w.Object({.width = 200, .height = 150, .coding = 0}, coded.data).End().Bytes();
    const auto r = Scan(file);
    ASSERT_EQ(r->Last(), TavEventReady);
    std::vector<int> windows;
    int yields = 0;
    for (const Event& e : r->events) {
        yields += e.type == TavEventYield;
        // The offset range keeps out requests for chunk headers and other chunks, and requests of
        // one or two bytes are not counted as windows.
        if (e.type == TavEventNeedData && e.offset >= dataStart &&
            e.offset < dataStart + static_cast<int>(coded.data.size()) && e.length > 2) {
            EXPECT_LE(e.length, 2000);
            // Made relative to the data, the form in which the encoder reports its windowOffsets.
            windows.push_back(e.offset - dataStart);
        }
    }
    EXPECT_GT(yields, 0);
    // The first window from the data's start, the symbols' window after the
    // run channel, then a fresh window each time 1,800 bytes or more were used.
    ASSERT_GE(windows.size(), 3u);
    EXPECT_EQ(windows[0], 0);
    // Starts at 2 because the second window follows the run channel, which may end anywhere; the
    // distance of 1,800 bytes holds from that window on.
    for (std::size_t i = 2; i < windows.size(); ++i) {
        EXPECT_GE(windows[i] - windows[i - 1], 1800) << i;
        EXPECT_LT(windows[i], static_cast<int>(coded.data.size())) << i;
    }
    // The encoder's windows must all occur among the requests, but not the other way round: the
    // window at the data's start, for one, is checked separately above.
    for (int offset : coded.windowOffsets)
        EXPECT_NE(std::find(windows.begin(), windows.end(), offset), windows.end()) << offset;
    EXPECT_EQ(0, std::memcmp(State().records.objects[0].pixels, bytes.data(), bytes.size()));
}

TEST(TavObjects, RangeDataBoundsAndStorage) {
    std::mt19937 random(3);
    const TavBytes bytes = CartoonBytes(200, 150, random);
    const TavRangeCoded coded = TavRangeEncodeDetailed(bytes.data(), bytes.size());
    ASSERT_FALSE(coded.windowOffsets.empty());
    // Data that ends where the decoder asks for its next window.
    const TavBytes cut(coded.data.begin(), coded.data.begin() + coded.windowOffsets[0]);
    EXPECT_EQ(Scan(Headed().Object({.width = 200, .height = 150, .coding = 0}, cut).End().Bytes())->Last(),
              TavEventFailed);

    // Ten bytes into an object of four fail; five into one of sixteen leave zeros.
    const TavBytes ten = RandomBytes(10, 256, random), five = RandomBytes(5, 256, random);
    // The object holds 2 * 2 = 4 bytes. The overflow fails the whole scan, so the map is empty,
    // not just short of this object.
    EXPECT_TRUE(DecodedObjects(Headed().Object({.width = 2, .height = 2, .coding = 0}, TavRangeEncode(ten))
                                   .End().Bytes())
                    .empty());
    // The five bytes followed by eleven zeros, the full 16 of the 4 by 4 object: its size comes
    // from the record, not from the amount of data.
    TavBytes padded = five;
    padded.resize(16, 0);
    const auto objects =
        DecodedObjects(Headed().Object({.index = 1, .width = 4, .height = 4, .coding = 0}, TavRangeEncode(five))
                           .End().Bytes());
    ASSERT_EQ(objects.count(1), 1u);
    EXPECT_EQ(objects.at(1), padded);
}

TEST(TavObjects, ReadingGoesOnAfterTheWholeData) {
    // Bytes after the end symbol within D are passed over: the next chunk
    // starts at the data start + D.
    TavBytes first = TavRangeEncode({1, 2, 3, 4});
    first.insert(first.end(), {8, 0, 0, 4, 0, 0, 0});  // would read as an end-of-stream chunk
    const TavBytes second{9, 9, 9, 9, 9, 9, 9, 9};
    const TavBytes file = Headed()
                              .Object({.index = 0, .width = 2, .height = 2, .coding = 0}, first)
                              .Object({.index = 1, .width = 4, .height = 2, .coding = 0}, TavRangeEncode(second))
                              .End()
                              .Bytes();
    const auto objects = DecodedObjects(file);
    // If reading went on right after the end symbol, the seven added bytes would end the stream
    // there and the second object would be missing.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects.at(0), (TavBytes{1, 2, 3, 4}));
    EXPECT_EQ(objects.at(1), second);
}

TEST(TavObjects, DeflateObjectsWithTheLatestTables) {
    std::mt19937 random(11);
    const TavBytes a = CartoonBytes(120, 100, random), b = CartoonBytes(64, 64, random);
    const DeflateCode codeA = DeflateCodeFor(DeflateFindMatches(a.data(), a.size()), true);
    const DeflateCode codeB = DeflateCodeFor(DeflateFindMatches(b.data(), b.size()), true);
    using B = DeflateBlock;
    // One stream that changes between all three block kinds and returns to the shared code at the
    // end, so a fixed or stored block in between must not disturb the codes from the tables chunk.
    const TavBytes dataA = DeflateZlib(a.data(), a.size(), {B::Shared, B::Fixed, B::Stored, B::Shared}, &codeA);
    const TavBytes dataB = DeflateZlib(b.data(), b.size(), {B::Shared}, &codeB);
    const TavBytes stored = DeflateZlib(b.data(), b.size(), {B::Stored});
    // More than 2,048 bytes guarantee at least three pieces of up to 1,024, so the checks below
    // see full pieces as well as the last one.
    ASSERT_GT(dataA.size(), 2048u);

    // Each image with the tables chunk before it; a range-coded object in
    // between leaves them alone; stored blocks need none.
    TavWriter w = Headed();
    // Comes before any tables chunk on purpose: stored blocks must decode while the run has no
    // codes yet.
    w.Object({.index = 0, .width = 64, .height = 64, .coding = 1}, stored);
    w.Tables(DeflateTablesPayload(codeA));
    w.Object({.index = 1, .width = 120, .height = 100, .coding = 1}, dataA);
    w.Object({.index = 2, .width = 2, .height = 2, .coding = 0}, TavRangeEncode({1, 2, 3, 4}));
    w.Tables(DeflateTablesPayload(codeB));
    w.Object({.index = 3, .width = 64, .height = 64, .coding = 1}, dataB);
    const TavBytes file = w.End().Bytes();
    const auto objects = DecodedObjects(file);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects.at(0), b);
    EXPECT_EQ(objects.at(1), a);
    EXPECT_EQ(objects.at(3), b);

    // The data arrives in pieces of at most 1,024 bytes, the last one short.
    const auto r = Scan(file);
    ASSERT_EQ(r->Last(), TavEventReady);
    std::vector<int> pieces;
    // The stream is rebuilt up to the first tables chunk to learn where object 1 begins; 3 + 7 + 2
    // bytes of chunk header, object record and data length then lead to its data.
    const int start = Headed().Object({.index = 0, .width = 64, .height = 64, .coding = 1}, stored)
                          .Tables(DeflateTablesPayload(codeA)).Position() + 3 + 7 + 2;
    for (const Event& e : r->events)
        if (e.type == TavEventNeedData && e.offset >= start && e.offset < start + static_cast<int>(dataA.size()))
            pieces.push_back(e.length);
    // Division rounded up: 2,500 bytes would make (2,500 + 1,023) / 1,024 = 3 pieces, the last of
    // 2,499 % 1,024 + 1 = 452. An exact multiple gives a last piece of 1,024, not 0.
    ASSERT_EQ(pieces.size(), (dataA.size() + 1023) / 1024);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 1024);
    EXPECT_EQ(pieces.back(), static_cast<int>((dataA.size() - 1) % 1024 + 1));

    // The codes belong to the run: a later stream without a tables chunk has none.
    EXPECT_TRUE(DecodedObjects(Headed().Object({.width = 64, .height = 64, .coding = 1}, dataB).End().Bytes()).empty());
}

TEST(TavObjects, DeflateFailures) {
    // 300 bytes are exactly a 20 by 15 object at depth 8; the case with height 14 offers room for
    // 280 and so overflows.
    const TavBytes picture(300, 7);
    const DeflateCode code = DeflateCodeFor(DeflateFindMatches(picture.data(), picture.size()), true);
    const TavBytes fixed = DeflateZlib(picture.data(), picture.size(), {DeflateBlock::Fixed});
    TavBytes badCheck = fixed;
    // The two zlib header bytes, read as one 16-bit number, must be a multiple of 31. Flipping the
    // lowest bit changes that number by one and leaves the compressed data as it was.
    badCheck[1] ^= 1;
    const TavBytes tables = DeflateTablesPayload(code);
    struct Case {
        std::string name;
        TavBytes file;
    };
    // Each case has one thing wrong. Cutting two bytes removes half of the 4-byte checksum that
    // ends zlib data, and an HLIT of 30 means 257 + 30 = 287 codes, more than the 286 deflate
    // allows.
    const Case cases[] = {
        {"zlib check", Headed().Object({.width = 20, .height = 15, .coding = 1}, badCheck).End().Bytes()},
        {"more output than the object holds",
         Headed().Object({.width = 20, .height = 14, .coding = 1}, fixed).End().Bytes()},
        {"data cut before the trailer",
         Headed().Object({.width = 20, .height = 15, .coding = 1}, TavBytes(fixed.begin(), fixed.end() - 2)).End().Bytes()},
        {"tables cut in the code lengths",
         Headed().Tables(TavBytes(tables.begin(), tables.begin() + 12)).End().Bytes()},
        {"tables with HLIT 30", Headed().Tables({0x1E, 0, 0, 0, 0, 0, 0, 0}).End().Bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(Scan(c.file)->Last(), TavEventFailed) << c.name;
    // The unaltered data in an object of the right size is read, so the failures above come from
    // the alterations.
    EXPECT_EQ(Scan(Headed().Object({.width = 20, .height = 15, .coding = 1}, fixed).End().Bytes())->Last(),
              TavEventReady);
}

TEST(TavObjects, PngObjectsKeepEveryRowAndDropTheDescription) {
    // Rows that begin like the descriptive lines ("tran", "bkgd", "plte")
    // are rows all the same.
    const std::string text = "tran 5\nbkgd 1\nplte 9\n\n\n\n\n\n\n\n";
    TavBytes rows(text.begin(), text.end());
    // 28 bytes are four rows of 7, with a keyword at the start of each of the first three, or two
    // rows of 14. A wrong length would shift the keywords away from the row starts.
    ASSERT_EQ(rows.size(), 28u);
    TavBytes palette(768);
    // Entry k is the grey (k, k, k): bytes 600 to 602 hold 200.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
    const TavBytes grey = TavPngObjectData(rows, 7), indexed = TavPngObjectData(rows, 14, palette);
    const TavBytes file = Headed()
                              .Object({.index = 5, .width = 7, .height = 4, .coding = 16}, grey)
                              .Object({.index = 6, .width = 14, .height = 2, .coding = 16}, indexed)
                              .End()
                              .Bytes();
    const auto objects = DecodedObjects(file);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects.at(5), rows);
    EXPECT_EQ(objects.at(6), rows);

    // Rows past the object's storage fail the run; fewer leave zeros.
    EXPECT_EQ(Scan(Headed().Object({.width = 9, .height = 3, .coding = 16}, grey).End().Bytes())->Last(),
              TavEventFailed);
    const auto bigger = DecodedObjects(Headed().Object({.index = 1, .width = 8, .height = 4, .coding = 16}, grey)
                                           .End().Bytes());
    ASSERT_EQ(bigger.count(1), 1u);
    // The 7-byte rows lie end to end in the 8 by 4 object and the four zeros come after the last
    // one; rows are not padded to the object's width.
    TavBytes padded = rows;
    padded.resize(32, 0);
    EXPECT_EQ(bigger.at(1), padded);

    // Cut data: the decoder's request beyond D fails the run.
    const TavBytes cut(grey.begin(), grey.end() - 20);
    EXPECT_EQ(Scan(Headed().Object({.width = 7, .height = 4, .coding = 16}, cut).End().Bytes())->Last(),
              TavEventFailed);
}

// libpng's samples of a single-sample image, one byte each (8 bits at most).
bool LibpngSamples(const TavBytes& file, TavBytes& samples) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With png null info is null too, so the jump buffer isn't touched in that case. Later libpng
    // errors, including the reader's own, return here through longjmp and end as false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    struct Reader {
        const TavBytes* file;
        std::size_t at;
    } reader{&file, 0};
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        // png_error doesn't return, so the copy below is not reached for a read past the end.
        if (r->at + n > r->file->size()) png_error(p, "short");
        std::memcpy(out, r->file->data() + r->at, n);
        r->at += n;
    });
    png_read_info(png, info);
    // Samples of 1, 2 or 4 bits are spread to a byte each without being scaled, and those of 16
    // bits keep their high byte. Both must be requested before png_read_update_info, which puts
    // them into effect.
    png_set_packing(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Asked for after the update, so that it is the size of the transformed rows; the value from
    // the file would be too small for packed samples.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    samples.assign(rowBytes * height, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = samples.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

TEST(TavObjects, ConformanceFilesWrappedAsObjects) {
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_PNGSUITE_DIR)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const TavBytes png = ReadFileBytes(entry.path());
        // The fixed positions read next go up to byte 28, within the image header that opens a PNG
        // file.
        ASSERT_GT(png.size(), 29u);
        // Width and height are big-endian, so these are their low bytes; the filter below requires
        // bytes 18 and 22 to be zero. Colour types 0 and 3 are greyscale and palette, which have
        // one sample per pixel.
        const int width = png[19], height = png[23], colourType = png[25], interlace = png[28];
        const bool corrupt = name[0] == 'x';
        if (!corrupt && (interlace != 0 || (colourType != 0 && colourType != 3) || png[18] || png[22] ||
                         width == 0 || height == 0 || png.size() > 65535))
            continue;
        TavWriter w;
        w.Header(TavImageRecord(32, 32, 8, 0));
        // The sizes in a corrupt file may be meaningless, so such a file gets an object of 64 by
        // 64 instead of the size it states.
        w.Object({.index = 1, .width = corrupt ? 64 : width, .height = corrupt ? 64 : height, .coding = 16}, png);
        const auto objects = DecodedObjects(w.End().Bytes());
        if (corrupt) {
            EXPECT_TRUE(objects.empty());
            ++refused;
            continue;
        }
        TavBytes expected;
        // The expected samples come from libpng and not from the decoder under test, which makes
        // this a comparison of two independent readers.
        ASSERT_TRUE(LibpngSamples(png, expected));
        if (name.rfind("ps2n", 0) == 0) {
            EXPECT_TRUE(objects.empty());  // a chunk larger than the decoder's chunk buffer
            continue;
        }
        ASSERT_EQ(objects.count(1), 1u);
        EXPECT_TRUE(objects.at(1) == expected);
        ++decoded;
    }
    // The counts keep the test from passing when the directory is empty or the name and format
    // filters let too little through.
    EXPECT_GT(decoded, 30);
    EXPECT_EQ(refused, 14);
}

// ---- the front end as host ----

TavBytes Stream(const TavBytes& records, int frames = 0) {
    TavWriter w;
    // The frame count in the header matches the number of frame chunks written below. With frames
    // at 0 the record is still there, but no chunk follows it.
    w.Header(TavJoin({TavImageRecord(16, 8, 8, 0), TavFramesRecord(frames), records}));
    for (int i = 0; i < frames; ++i) w.Frame({0, 0});
    return w.End().Bytes();
}

TEST(TavHost, HeaderSummary) {
    struct Case {
        std::string name;
        TavBytes file;
        int variableDelay;
        // Whole tenths of a second, rounded down: 99 ms gives 0, 100 gives 1, 250 gives 2 and
        // 1,999 gives 19.
        std::vector<int> delays;
        // Only play mode 1 gives 1 in these cases; modes 0 and 2 both give 0.
        int playOnce;
    };
    auto image = [](int playMode) { return TavImageRecord(32, 24, 4, playMode); };
    const Case cases[] = {
        {"one delay of 250 ms", TavWriter().Header(TavJoin({image(0), TavDelaysRecord(250)})).End().Bytes(),
         0, {2}, 0},
        {"delays 99, 100, 1999",
         TavWriter().Header(TavJoin({image(1), TavFramesRecord(3), TavDelaysRecord(0, {99, 100, 1999})}))
             .End().Bytes(),
         1, {0, 1, 19}, 1},
        {"play mode 2", TavWriter().Header(image(2)).End().Bytes(), 0, {0}, 0},
    };
    for (const Case& c : cases) {
        int frameCount = -1, width = -1, height = -1, variableDelay = -1, bpp = -1, playOnce = -1;
        // -5 is no value the summary produces here, so the entry right after the expected ones
        // shows whether more delays were written than there should be.
        int delays[8] = {-5, -5, -5, -5, -5, -5, -5, -5};
        ASSERT_EQ(DecodeReadHeader(c.file.data(), c.file.size(), &frameCount, &width, &height,
                                   &variableDelay, delays, 8, &bpp, &playOnce),
                  1)
            << c.name;
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 24);
        EXPECT_EQ(bpp, 4);
        EXPECT_EQ(variableDelay, c.variableDelay) << c.name;
        EXPECT_EQ(playOnce, c.playOnce) << c.name;
        for (std::size_t i = 0; i < c.delays.size(); ++i) EXPECT_EQ(delays[i], c.delays[i]) << c.name;
        EXPECT_EQ(delays[c.delays.size()], -5) << c.name;
    }
}

TEST(TavHost, PaletteKinds) {
    TavBytes palette(768);
    // Falls from 255 to 0 and starts over every 256 bytes. As 256 isn't a multiple of 3, the three
    // channels differ and a shifted copy would be noticed.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(255 - i % 256);
    struct Case {
        TavBytes records;
        int kind;
    };
    const Case cases[] = {{{}, 0},
                          {TavPaletteRecord(1, palette), 1},
                          {TavPaletteRecord(2), 2},
                          {TavPaletteRecord(3, TavBytes(30, 1)), 3}};
    for (const Case& c : cases) {
        const DecodedFile d = DecodeWhole(Stream(c.records));
        ASSERT_EQ(d.prepareResult, 1) << c.kind;
        EXPECT_EQ(d.paletteKind, c.kind);
        int kind = -1;
        // The table belongs to the file decoded last, so it has to be read before the next round.
        const std::uint8_t* table = DecodeGetPalette(&kind);
        if (c.kind == 1) {
            EXPECT_EQ(0, std::memcmp(table, palette.data(), 768));
        }
        if (c.kind == 2) {
            // Byte 601, the second channel of entry 200, equals its index although the record
            // brings no colours of its own.
            EXPECT_EQ(table[3 * 200 + 1], 200);
        }
    }
}

TavBytes FromHex(const std::string& hex) {
    TavBytes bytes;
    // Takes two digits at a time; a single digit left at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(TavHost, BytesPassedOverMayReachPastTheHeaderRecords) {
    // A kind-3 palette record whose data, and a record of tag 40 whose
    // payload, reach past the N record bytes: the walk ends, nothing past N
    // is read, and the stream opens.
    struct Case {
        const char* what;
        const char* hex;
        int paletteKind;
    };
    const Case cases[] = {
        {"palette kind 3", "5441560001002a070002001b010a1008080000000000000003030100000a02006402020060000a080000", 3},
        {"tag 40, len 20, 5 bytes left", "54415600010029070002001a010a1008080000000000000003030100000a0200642814000000080000",
         0},
    };
    for (const Case& c : cases) {
        const DecodedFile d = DecodeWhole(FromHex(c.hex));
        EXPECT_EQ(d.headerResult, 1) << c.what;
        EXPECT_EQ(d.prepareResult, 1) << c.what;
        EXPECT_EQ(d.width, 16) << c.what;
        EXPECT_EQ(d.height, 8) << c.what;
        EXPECT_EQ(d.bitsPerPixel, 8) << c.what;
        EXPECT_EQ(d.frameCount, 1) << c.what;
        EXPECT_EQ(d.delays[0], 1) << c.what;
        EXPECT_EQ(d.paletteKind, c.paletteKind) << c.what;
        // Neither stream may leave an object behind, so the query has to return 0 for every index.
        for (int i = 0; i < TavMaxObjects; ++i) {
            DecodeObject object{};
            EXPECT_EQ(DecodeGetObject(i, &object), 0) << c.what << " " << i;
        }
    }
}

TEST(TavHost, EveryDepthScansAndComposesItsFrames) {
    for (int depth : {1, 2, 4, 8}) {
        TavWriter w;
        w.Header(TavJoin({TavImageRecord(16, 8, depth, 0), TavFramesRecord(1)})).Frame({0, 0});
        const DecodedFile d = DecodeWhole(w.End().Bytes());
        EXPECT_EQ(d.headerResult, 1) << depth;
        EXPECT_EQ(d.bitsPerPixel, depth);
        EXPECT_EQ(d.prepareResult, 1) << depth;  // the full scan ran to its end
        // -1 means that no frame failed to compose.
        EXPECT_EQ(d.failedFrame, -1) << depth;
    }
    EXPECT_EQ(DecodeWhole(TavWriter().Header(TavImageRecord(16, 8, 0, 0)).End().Bytes()).headerResult, 0);
    // A header-only run that meets the end before any header fails at once.
    EXPECT_EQ(DecodeWhole(TavWriter().End().Bytes()).headerResult, 0);
    // The header comes after the end chunk here. The scan stops at the end chunk, so a header
    // behind it doesn't count.
    EXPECT_EQ(DecodeWhole(TavWriter().Frame({0, 0}).End().Header(kRecords).Bytes()).headerResult, 0);
}

TEST(TavHost, FrameIndexNotBelowTheFrameCountFails) {
    // Two frames are both announced and present, so 2 is the first number out of range and 0 and 1
    // would be valid.
    const TavBytes file = Stream({}, 2);
    static std::uint8_t frame[65536];
    for (int index : {2, 3, -1}) {
        // The file is decoded again in each round, so every request meets a completed scan and not
        // the state left by the previous failure.
        DecodedFile d = DecodeWhole(file);
        ASSERT_EQ(d.prepareResult, 1);
        EXPECT_EQ(DecodeFrame(file.data(), file.size(), frame, sizeof frame, index), 0) << index;
    }
}

TEST(TavHost, TruncationsOfEveryTavSampleFailCleanly) {
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR)) {
        if (entry.path().extension() != ".tav") continue;
        ++samples;
        const TavBytes file = ReadFileBytes(entry.path());
        // The whole sample must decode, or the failures of its shortened copies would prove
        // nothing.
        ASSERT_EQ(DecodeWhole(file).prepareResult, 1) << entry.path();
        for (std::size_t size = 0; size < file.size(); ++size) {
            // Each prefix, from empty to one byte short, is a copy of its own that ends at the
            // cut, so the missing bytes are not lying behind it in the same buffer.
            const DecodedFile d = DecodeWhole(TavBytes(file.begin(), file.begin() + static_cast<long>(size)));
            // A cut inside the header already fails the header read; a later one lets the header
            // through and has to make the scan return -1.
            EXPECT_TRUE(d.headerResult == 0 || d.prepareResult == -1) << entry.path() << " cut at " << size;
        }
    }
    // Guards against a sample directory in which files are missing or carry another extension.
    EXPECT_EQ(samples, 4);
}

TEST(TavHost, TruncatedStreamsFailCleanly) {
    // A stream that puts cuts into every kind of reading: an object passed over, a payload skipped
    // in two pieces of 2,048 and 952 bytes, a frame chunk and the end chunk.
    const TavBytes file = Headed()
                              .Object({.width = 4, .height = 4, .coding = 5}, TavBytes(20, 3))
                              .Chunk(9, TavBytes(3000, 1))
                              .Frame({0, 0, 0})
                              .End()
                              .Bytes();
    ASSERT_EQ(DecodeWhole(file).prepareResult, 1);
    // Even the longest prefix, which lacks just the final byte of the end chunk, must fail.
    for (std::size_t size = 0; size < file.size(); ++size) {
        const TavBytes cut(file.begin(), file.begin() + static_cast<long>(size));
        const DecodedFile d = DecodeWhole(cut);
        EXPECT_TRUE(d.headerResult == 0 || d.prepareResult == -1) << size;
    }
}

}  // namespace
}  // namespace zamtest
