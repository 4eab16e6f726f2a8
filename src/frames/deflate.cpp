// SPDX-License-Identifier: MIT
#include "frames/deflate.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace frames {

namespace {

    constexpr std::size_t window = 32768;
    constexpr std::size_t shortest_match = 3;
    constexpr std::size_t longest_match = 258;
    // How many earlier places with the same three bytes are tried, the nearest first: as many as
    // zlib's strongest level. A frame's long runs of one colour end the search at once.
    constexpr int tries = 4096;
    constexpr std::size_t hash_bits = 15;
    constexpr std::size_t none = static_cast<std::size_t>(-1);

    // Bits go out least significant first; Huffman codes are defined most significant first and
    // are reversed on the way.
    class BitWriter {
    public:
        explicit BitWriter(std::vector<std::uint8_t>& out)
            : m_out(out)
        {
        }

        void Bits(std::uint32_t value, int count)
        {
            for (int i = 0; i < count; ++i)
                Bit((value >> i) & 1u);
        }

        void Code(std::uint32_t code, int length)
        {
            for (int i = length - 1; i >= 0; --i)
                Bit((code >> i) & 1u);
        }

        void Flush()
        {
            if (m_filled != 0)
                m_out.push_back(m_byte);
            m_byte = 0;
            m_filled = 0;
        }

    private:
        void Bit(std::uint32_t bit)
        {
            m_byte = static_cast<std::uint8_t>(m_byte | bit << m_filled);
            if (++m_filled == 8)
                Flush();
        }

        std::vector<std::uint8_t>& m_out;
        std::uint8_t m_byte { 0 };
        int m_filled { 0 };
    };

    // The fixed literal/length code (RFC 1951, 3.2.6).
    void Symbol(BitWriter& bits, unsigned symbol)
    {
        if (symbol <= 143)
            bits.Code(0x30 + symbol, 8);
        else if (symbol <= 255)
            bits.Code(0x190 + symbol - 144, 9);
        else if (symbol <= 279)
            bits.Code(symbol - 256, 7);
        else
            bits.Code(0xc0 + symbol - 280, 8);
    }

    struct Range {
        unsigned code;
        unsigned base;
        int extra;
    };

    // Lengths 3 to 257 go in steps: the first eight codes one length each, then four codes for
    // each further extra bit; 258 has a code of its own (RFC 1951, 3.2.5).
    constexpr std::array<Range, 29> MakeLengthCodes()
    {
        std::array<Range, 29> codes {};
        unsigned base = shortest_match;
        for (unsigned i = 0; i < 28; ++i) {
            int const extra = i < 8 ? 0 : static_cast<int>(i / 4 - 1);
            codes[i] = { 257 + i, base, extra };
            base += 1u << extra;
        }
        codes[28] = { 285, longest_match, 0 };
        return codes;
    }

    // Distances 1 to 32768: the first four codes one distance each, then two codes for each
    // further extra bit.
    constexpr std::array<Range, 30> MakeDistanceCodes()
    {
        std::array<Range, 30> codes {};
        unsigned base = 1;
        for (unsigned i = 0; i < 30; ++i) {
            int const extra = i < 4 ? 0 : static_cast<int>(i / 2 - 1);
            codes[i] = { i, base, extra };
            base += 1u << extra;
        }
        return codes;
    }

    constexpr std::array<Range, 29> length_codes = MakeLengthCodes();
    constexpr std::array<Range, 30> distance_codes = MakeDistanceCodes();
    static_assert(
        length_codes[8].base == 11 && length_codes[27].base == 227 && length_codes[27].extra == 5);
    static_assert(distance_codes[29].base == 24577 && distance_codes[29].extra == 13);

    // The last range whose first value is not above `value`.
    template <std::size_t N>
    Range const& RangeOf(std::array<Range, N> const& ranges, std::size_t value)
    {
        auto const after = std::upper_bound(ranges.begin(), ranges.end(), value,
            [](std::size_t v, Range const& range) { return v < range.base; });
        return *(after - 1);
    }

    void Match(BitWriter& bits, std::size_t length, std::size_t distance)
    {
        Range const& l = RangeOf(length_codes, length);
        Symbol(bits, l.code);
        bits.Bits(static_cast<std::uint32_t>(length - l.base), l.extra);
        Range const& d = RangeOf(distance_codes, distance);
        bits.Code(d.code, 5);
        bits.Bits(static_cast<std::uint32_t>(distance - d.base), d.extra);
    }

    std::size_t Hash(std::span<std::uint8_t const> data, std::size_t at)
    {
        std::uint32_t const three = static_cast<std::uint32_t>(data[at]) << 16
            | static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at + 2];
        return (three * 2654435761u) >> (32 - hash_bits);
    }

    // Finds earlier places by the hash of their first three bytes: `heads` holds the latest place
    // of each hash, `previous` each place's earlier one with the same hash.
    class MatchFinder {
    public:
        explicit MatchFinder(std::span<std::uint8_t const> data)
            : m_data(data)
            , m_heads(std::size_t { 1 } << hash_bits, none)
            , m_previous(data.size(), none)
        {
        }

        void Insert(std::size_t at)
        {
            if (at + shortest_match > m_data.size())
                return;
            std::size_t& head = m_heads[Hash(m_data, at)];
            m_previous[at] = head;
            head = at;
        }

        // The longest earlier match at `at`, nearest first among equals; a length below
        // shortest_match where none is.
        std::pair<std::size_t, std::size_t> Longest(std::size_t at) const
        {
            std::size_t best_length = 0;
            std::size_t best_distance = 0;
            if (at + shortest_match > m_data.size())
                return { 0, 0 };
            std::size_t const most = std::min(longest_match, m_data.size() - at);
            std::size_t candidate = m_heads[Hash(m_data, at)];
            for (int tried = 0; candidate != none && at - candidate <= window && tried < tries;
                 ++tried, candidate = m_previous[candidate]) {
                std::size_t length = 0;
                while (length < most && m_data[candidate + length] == m_data[at + length])
                    ++length;
                if (length > best_length) {
                    best_length = length;
                    best_distance = at - candidate;
                    if (length == most)
                        break;
                }
            }
            return { best_length, best_distance };
        }

    private:
        std::span<std::uint8_t const> m_data;
        std::vector<std::size_t> m_heads;
        std::vector<std::size_t> m_previous;
    };

} // namespace

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t Adler32(std::span<std::uint8_t const> data)
{
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t const byte : data) {
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return b << 16 | a;
}

std::vector<std::uint8_t> ZlibCompress(std::span<std::uint8_t const> data)
{
    // Deflate with a 32 KiB window, no preset dictionary; the check makes the pair a multiple
    // of 31.
    std::vector<std::uint8_t> out { 0x78, 0x01 };
    BitWriter bits(out);
    bits.Bits(1, 1); // the final block
    bits.Bits(1, 2); // fixed Huffman codes
    MatchFinder finder(data);
    std::size_t at = 0;
    auto match = finder.Longest(at);
    while (at < data.size()) {
        auto const [length, distance] = match;
        finder.Insert(at);
        // A longer match one byte on is worth a literal before it; that match is then the next
        // one, found already.
        if (length >= shortest_match && length < longest_match) {
            auto const next = finder.Longest(at + 1);
            if (next.first > length) {
                Symbol(bits, data[at]);
                ++at;
                match = next;
                continue;
            }
        }
        if (length < shortest_match) {
            Symbol(bits, data[at]);
            ++at;
        } else {
            Match(bits, length, distance);
            for (std::size_t const end = at + length; ++at < end;)
                finder.Insert(at);
        }
        match = finder.Longest(at);
    }
    Symbol(bits, 256); // the end of the block
    bits.Flush();
    AppendBigEndian32(out, Adler32(data));
    return out;
}

} // namespace frames
