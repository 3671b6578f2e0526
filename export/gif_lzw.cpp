#include "gif_lzw.h"

#include <algorithm>

namespace zamexport {

namespace {

constexpr int kMaxCode = 4095;  // as giflib: the table is cleared when the next code would be 4095
constexpr std::uint16_t kNone = 0;  // no child (code 0 is never a child: it is a root)

class LzwWriter {
public:
    explicit LzwWriter(int minCodeSize)
        : m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_values(1 << minCodeSize),
          m_children(static_cast<std::size_t>(kMaxCode + 1) * m_values)
    {
        Clear();
    }

    // The child of code for value, or kNone.
    std::uint16_t Child(int code, int value) const { return m_children[Row(code) + value]; }

    // Writes code, then gives the string code + value the next code.
    void Emit(int code, int value)
    {
        Output(code);
        if (m_next >= kMaxCode) {
            Output(m_clear);
            Clear();
            return;
        }
        m_children[Row(code) + value] = static_cast<std::uint16_t>(m_next);
        std::fill_n(m_children.begin() + static_cast<std::ptrdiff_t>(Row(m_next)), m_values, kNone);
        ++m_next;
    }

    std::vector<std::uint8_t> Finish(int code)
    {
        Output(code);
        Output(m_clear + 1);  // end of information
        if (m_bits > 0)
            m_bytes.push_back(static_cast<std::uint8_t>(m_accumulator));
        return std::move(m_bytes);
    }

    void Start() { Output(m_clear); }

private:
    std::size_t Row(int code) const { return static_cast<std::size_t>(code) * m_values; }

    void Clear()
    {
        std::fill_n(m_children.begin(), static_cast<std::ptrdiff_t>(Row(m_clear)), kNone);
        m_next = m_clear + 2;
        m_codeSize = m_minCodeSize + 1;
    }

    // The code at the current size, least significant bits first; the size
    // grows once the next code no longer fits, as decoders expect.
    void Output(int code)
    {
        m_accumulator |= static_cast<std::uint32_t>(code) << m_bits;
        m_bits += m_codeSize;
        while (m_bits >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_accumulator));
            m_accumulator >>= 8;
            m_bits -= 8;
        }
        if (m_next >= (1 << m_codeSize) && m_codeSize < 12)
            ++m_codeSize;
    }

    const int m_minCodeSize;
    const int m_clear;
    const int m_values;
    std::vector<std::uint16_t> m_children;
    int m_next = 0;
    int m_codeSize = 0;
    std::uint32_t m_accumulator = 0;
    int m_bits = 0;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace

namespace {

// How many more pixels from i on the strings under code can match, where an
// unchanged pixel may take either value; work bounded by budget.
int LongestMatch(const LzwWriter& writer, int code, std::size_t i, std::span<const std::uint8_t> pixels,
                 std::span<const std::uint8_t> keyable, int transparent, int& budget)
{
    int length = 0;
    for (; i < pixels.size() && budget > 0; ++i, ++length) {
        --budget;
        const int colour = writer.Child(code, pixels[i]);
        const int key = keyable[i] && pixels[i] != transparent ? writer.Child(code, transparent) : kNone;
        if (colour != kNone && key != kNone) {
            const int a = LongestMatch(writer, colour, i + 1, pixels, keyable, transparent, budget);
            const int b = LongestMatch(writer, key, i + 1, pixels, keyable, transparent, budget);
            return length + 1 + std::max(a, b);
        }
        if (colour == kNone && key == kNone)
            return length;
        code = colour != kNone ? colour : key;
    }
    return length;
}

constexpr int kLookaheadBudget = 512;

}  // namespace

std::vector<std::uint8_t> GifLzwEncode(int minCodeSize, std::span<const std::uint8_t> pixels,
                                       std::span<const std::uint8_t> keyable, int transparent,
                                       GifLzwPreference preference)
{
    LzwWriter writer(minCodeSize);
    writer.Start();
    if (pixels.empty())
        return writer.Finish(0);
    const bool keyed = !keyable.empty();
    const bool preferKey =
        preference == GifLzwPreference::Transparent || preference == GifLzwPreference::LongestKey;
    const bool lookahead = preference == GifLzwPreference::Longest || preference == GifLzwPreference::LongestKey;
    // Of two strings the pixel can continue, true for the colour's.
    auto better = [&](int colourCode, int keyCode, std::size_t next) {
        if (!lookahead)
            return !preferKey;
        int budget = kLookaheadBudget;
        const int a = LongestMatch(writer, colourCode, next, pixels, keyable, transparent, budget);
        const int b = LongestMatch(writer, keyCode, next, pixels, keyable, transparent, budget);
        return a > b || (a == b && !preferKey);
    };
    // A new string: the root that matches further, or for the other
    // preferences the one that goes on with the value before.
    int last = -1;
    auto first = [&](std::size_t i) {
        const int colour = pixels[i];
        if (!keyed || !keyable[i] || colour == transparent)
            return colour;
        if (lookahead)
            return better(colour, transparent, i + 1) ? colour : transparent;
        return last != colour && (last == transparent || preferKey) ? transparent : colour;
    };
    int code = first(0);
    last = code;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int colour = pixels[i];
        int child = writer.Child(code, colour);
        int value = colour;
        if (keyed && keyable[i] && colour != transparent) {
            const int keyChild = writer.Child(code, transparent);
            if (keyChild != kNone && (child == kNone || !better(child, keyChild, i + 1))) {
                child = keyChild;
                value = transparent;
            }
        }
        if (child != kNone) {
            code = child;
            last = value;
            continue;
        }
        value = first(i);
        writer.Emit(code, value);
        code = value;
        last = value;
    }
    return writer.Finish(code);
}

}  // namespace zamexport
