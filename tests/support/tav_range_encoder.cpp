#include "tav_range_encoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace zamtest {

namespace {

constexpr int kTableBytes = 260;
constexpr int kContexts = 128;
constexpr int kWindow = 2000;
constexpr int kRefill = 1800;
constexpr int kBatchGroups = 50;
constexpr int kMaxFlagBytes = 1000;
constexpr int kMaxCodedBytes = 65535;
constexpr int kEnd = 256;  // the end token
constexpr int kFullRun = 120;

// The symbols the coder sends and the run channel, cut into the decoder's groups.
struct GroupedSymbols {
    std::vector<int> tokens;          // byte values and kEnd
    std::vector<std::size_t> groupEnd;  // token index after each group
    std::vector<bool> flags;
    std::vector<std::uint8_t> nibbles;
};

GroupedSymbols Group(const std::uint8_t* in, std::size_t n) {
    GroupedSymbols g;
    std::size_t i = 0;
    auto take = [&]() {
        if (i == n) {
            g.tokens.push_back(kEnd);
            return false;
        }
        g.tokens.push_back(in[i++]);
        return true;
    };
    for (;;) {
        const std::size_t first = g.tokens.size();
        if (!take() || !take() || !take()) break;
        const int a = g.tokens[first];
        if (g.tokens[first + 1] == a && g.tokens[first + 2] == a) {
            std::size_t run = 0;
            while (i + run < n && in[i + run] == a) ++run;
            if (run >= kFullRun) {
                g.flags.push_back(true);
                g.nibbles.push_back(15);
                i += kFullRun;
                if (!take()) break;  // one symbol of any value after a full run
            } else {
                const std::size_t eighths = run / 8;
                g.flags.push_back(eighths > 0);
                if (eighths > 0) g.nibbles.push_back(static_cast<std::uint8_t>(eighths));
                i += 8 * eighths;
                // The rest of the run as symbols, then the first other one (or the end).
                while (i < n && in[i] == a) take();
                if (!take()) break;
            }
        }
        g.groupEnd.push_back(g.tokens.size());
    }
    g.groupEnd.push_back(g.tokens.size());
    return g;
}

// Model and coder, mirrored from the decoder. low holds the last two digits of
// the code value with a pending carry in bit 16; digits that left it wait in
// cache (and pending 0xFF digits) until no carry can reach them.
struct Coder {
    std::array<std::uint8_t, kContexts * kTableBytes> contexts{};
    std::array<std::uint8_t, kTableBytes> order0{};
    int context = 0;
    std::uint32_t low = 0;
    std::uint32_t range = 256;
    int cache = -1;
    int pending = 0;
    int reads = 0;  // bytes the decoder has read after the two starting bytes
    std::size_t outSize = 0;
};

struct Encoder {
    Coder s;
    std::vector<std::uint8_t> out;  // the skip byte, then the digits of the code value

    Encoder() {
        for (int k = 0; k < kContexts; ++k) s.contexts[kTableBytes * k + 257] = 1;
        s.order0[256] = 5;
        s.order0[257] = 6;
    }

    void Save(Coder& into) {
        s.outSize = out.size();
        into = s;
    }
    void Restore(const Coder& from) {
        s = from;
        out.resize(s.outSize);
    }

    void ShiftLow() {
        const std::uint32_t leaving = s.low >> 8;  // the digit, with the carry above it
        if (leaving != 0xFF) {
            const int carry = static_cast<int>(leaving >> 8);
            if (s.cache >= 0) out.push_back(static_cast<std::uint8_t>(s.cache + carry));
            for (; s.pending > 0; --s.pending) out.push_back(static_cast<std::uint8_t>(0xFF + carry));
            s.cache = static_cast<int>(leaving & 0xFF);
        } else {
            ++s.pending;
        }
        s.low = (s.low & 0xFF) << 8;
    }

    void Code(std::uint32_t lo, std::uint32_t hi, std::uint32_t total) {
        while (s.range <= 256) {
            ShiftLow();
            s.range <<= 8;
            ++s.reads;
        }
        const std::uint32_t r = s.range / total;
        s.low += r * lo;
        s.range = r * (hi - lo);
    }

    static int Slot(int v, int k) {
        if ((v >> 1) == k) return 254 + (v & 1);
        if ((v >> 1) == 127) return 2 * k + (v & 1);
        return v;
    }

    static void Count(std::uint8_t* t, int slot) {
        for (int i = slot + 1; i <= 256; ++i) t[i] = static_cast<std::uint8_t>(t[i] + 1);
        if (t[256] >= 255)
            for (int i = 0; i <= 256; ++i) t[i] = static_cast<std::uint8_t>(t[i] >> 1);
        t[257] = static_cast<std::uint8_t>(t[256] + 1);
    }

    // One token; a padded one goes through both escapes to the uniform stage.
    void Token(int v, bool pad) {
        std::uint8_t* t1 = s.contexts.data() + kTableBytes * s.context;
        std::uint8_t* t0 = s.order0.data();
        auto escape = [&](const std::uint8_t* t) { Code(t[256], t[257], t[257]); };
        if (v == kEnd) {
            escape(t1);
            escape(t0);
            Code(0, 1, 257);
            return;
        }
        const int slot = Slot(v, s.context);
        bool order0 = true;
        if (!pad && t1[slot + 1] > t1[slot]) {
            Code(t1[slot], t1[slot + 1], t1[257]);
            order0 = false;
        } else {
            escape(t1);
            if (!pad && t0[v + 1] > t0[v]) {
                Code(t0[v], t0[v + 1], t0[257]);
            } else {
                escape(t0);
                Code(static_cast<std::uint32_t>(v) + 1, static_cast<std::uint32_t>(v) + 2, 257);
            }
        }
        Count(t1, slot);
        if (order0) Count(t0, v);
        s.context = v >> 1;
    }

    void Flush() {
        for (int i = 0; i < 3; ++i) ShiftLow();
    }
};

enum class Outcome { Closed, Ended, Overflow };

struct WindowRun {
    Outcome outcome;
    std::size_t batch;  // the next batch after Closed; the failing one after Overflow
};

struct Batches {
    const GroupedSymbols& g;
    std::size_t count() const { return (g.groupEnd.size() + kBatchGroups - 1) / kBatchGroups; }
    std::size_t begin(std::size_t b) const { return b == 0 ? 0 : g.groupEnd[b * kBatchGroups - 1]; }
    std::size_t end(std::size_t b) const {
        return g.groupEnd[std::min(g.groupEnd.size(), (b + 1) * kBatchGroups) - 1];
    }
};

// Codes batches from `batch` on within one window, padding the tokens in
// [padFrom, padTo), until the decoder would ask for a new window, the image
// ends, or a batch would read past the window.
WindowRun RunWindow(Encoder& e, const Batches& batches, std::size_t batch, std::size_t padFrom,
                    std::size_t padTo, int& padded, bool fitWindows) {
    const int start = e.s.reads;
    for (;; ++batch) {
        const std::size_t last = batches.end(batch);
        for (std::size_t t = batches.begin(batch); t < last; ++t) {
            const bool pad = t >= padFrom && t < padTo && batches.g.tokens[t] != kEnd;
            padded += pad;
            e.Token(batches.g.tokens[t], pad);
        }
        const int consumed = e.s.reads - start;
        if (consumed > kWindow && fitWindows) return {Outcome::Overflow, batch};
        if (batch + 1 == batches.count()) return {Outcome::Ended, batch};
        if (consumed >= kRefill) return {Outcome::Closed, batch + 1};
    }
}

void Put16(std::vector<std::uint8_t>& out, std::size_t v, const char* what) {
    if (v > 0xFFFF) throw std::length_error(std::string(what) + " over 65,535");
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

TavRangeCoded TavRangeEncodeDetailed(const std::uint8_t* bytes, std::size_t count, bool fitWindows) {
    const GroupedSymbols g = Group(bytes, count);
    const std::size_t flagBytes = (g.flags.size() + 7) / 8;
    const std::size_t nibbleBytes = (g.nibbles.size() + 1) / 2;
    const std::size_t codeStart = 4 + flagBytes + nibbleBytes;
    if (flagBytes > kMaxFlagBytes || codeStart + 2 > kWindow)
        throw std::length_error("run flags and nibbles do not fit the first window: " +
                                std::to_string(g.flags.size()) + " flags, " +
                                std::to_string(g.nibbles.size()) + " nibbles");

    TavRangeCoded coded;
    coded.flagCount = static_cast<int>(g.flags.size());
    coded.nibbleCount = static_cast<int>(g.nibbles.size());
    const Batches batches{g};
    Encoder e;
    auto windowOffset = [&](int reads) { return static_cast<int>(codeStart) + 2 + reads; };
    std::size_t batch = 0;
    Coder saved;
    for (;;) {
        e.Save(saved);
        const std::size_t first = batch;
        int padded = 0;
        const int start = e.s.reads;
        WindowRun run = RunWindow(e, batches, batch, 0, 0, padded, fitWindows);
        if (!fitWindows && e.s.reads - start > kWindow) ++coded.overflowingWindows;
        if (run.outcome == Outcome::Overflow) {
            // Pad the last p symbols before the failing batch, for the least p
            // that makes an earlier batch end the window (or the image) in time.
            const std::size_t failing = run.batch;
            if (failing == first)
                throw std::length_error("a batch of coded symbols exceeds a whole window");
            const std::size_t padTo = batches.begin(failing);
            const std::size_t most = padTo - batches.begin(first);
            auto tryPad = [&](std::size_t p) {
                e.Restore(saved);
                padded = 0;
                return RunWindow(e, batches, first, padTo - p, padTo, padded, true);
            };
            // Too little padding still reaches the failing batch (or a later one).
            auto tooLittle = [&](std::size_t p) {
                const WindowRun r = tryPad(p);
                return r.outcome == Outcome::Overflow && r.batch >= failing;
            };
            std::size_t lo = 0, hi = most;
            if (tooLittle(hi))
                throw std::length_error("no padding lets the coded symbols fit their windows");
            while (hi - lo > 1) {
                const std::size_t mid = lo + (hi - lo) / 2;
                (tooLittle(mid) ? lo : hi) = mid;
            }
            // The least padding that suffices ends a batch just past 1,800 bytes;
            // should it overshoot the window instead, a little more may not.
            for (run = tryPad(hi); run.outcome == Outcome::Overflow; run = tryPad(hi))
                if (++hi > most)
                    throw std::length_error("no padding lets the coded symbols fit their windows");
        }
        coded.paddedSymbols += padded;
        if (run.outcome == Outcome::Ended) break;
        batch = run.batch;
        coded.windowOffsets.push_back(windowOffset(e.s.reads));
    }
    e.Flush();

    std::vector<std::uint8_t>& out = coded.data;
    Put16(out, g.flags.size(), "run flag count");
    Put16(out, g.nibbles.size(), "nibble count");
    for (std::size_t i = 0; i < flagBytes; ++i) {
        std::uint8_t b = 0;
        for (std::size_t bit = 0; bit < 8 && 8 * i + bit < g.flags.size(); ++bit)
            if (g.flags[8 * i + bit]) b |= static_cast<std::uint8_t>(0x80 >> bit);
        out.push_back(b);
    }
    for (std::size_t i = 0; i < nibbleBytes; ++i) {
        const std::uint8_t high = g.nibbles[2 * i];
        const std::uint8_t low = 2 * i + 1 < g.nibbles.size() ? g.nibbles[2 * i + 1] : 0;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    out.insert(out.end(), e.out.begin(), e.out.end());
    // A window asked for at the very end must still find a byte of the data.
    if (!coded.windowOffsets.empty() && coded.windowOffsets.back() >= static_cast<int>(out.size()))
        out.push_back(0);
    if (out.size() > kMaxCodedBytes)
        throw std::length_error("coded data of " + std::to_string(out.size()) + " bytes over 65,535");
    return coded;
}

std::vector<std::uint8_t> TavRangeEncode(const std::vector<std::uint8_t>& bytes) {
    return TavRangeEncodeDetailed(bytes.data(), bytes.size()).data;
}

}  // namespace zamtest
