// PNG and deflate encoding. Screens are large areas of flat colour, which filtering turns into
// long runs of zeros; a fixed-code deflate with a short match search packs those well enough.
#include "engine/render/Png.h"

#include <array>
#include <cstdlib>
#include <fstream>

#include "engine/render/Window.h"

namespace engine {

namespace {

// Collects bits in acc_, filling from the low end, and hands each complete byte to the output.
// Between calls fewer than 8 bits wait in acc_, so flush has to run before anything else is
// appended to the same vector.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // `count` bits of `value`, least significant first (deflate's order for extra bits).
  void bits(std::uint32_t value, int count) {
    // `value` must have no bits set above `count`; stray ones would stay in acc_ and mix with the
    // next field. Widening to 64 bits first leaves room for the up to 7 waiting bits plus a full
    // 32-bit value.
    acc_ |= static_cast<std::uint64_t>(value) << fill_;
    fill_ += count;
    while (fill_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  // A Huffman code, which deflate stores most significant bit first.
  void code(std::uint32_t code, int length) {
    // bits() sends the low bit first, so the code is mirrored beforehand: the 3-bit code 110
    // becomes 011 and its leading 1 goes out first.
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    bits(reversed, length);
  }
  // Pads the last partial byte with zero bits. Does nothing when the stream already ends on a byte
  // boundary.
  void flush() {
    if (fill_ > 0) bits(0, 8 - fill_);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t acc_ = 0;
  int fill_ = 0;
};

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Writes one symbol of deflate's fixed literal/length alphabet, whose code lengths depend on the
// symbol's range. Symbol 65 goes out as 0x71 in 8 bits, and the end marker 256 as seven zero bits.
void literal(BitWriter& w, unsigned symbol) {
  if (symbol < 144) {
    w.code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    w.code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    w.code(symbol - 256, 7);
  } else {
    w.code(0xC0 + symbol - 280, 8);
  }
}

// Writes a back reference as a length symbol and a distance code, each followed by its extra bits.
// Length 20 takes base 19 at index 12, so symbol 269 plus the value 1 in 2 bits; distance 100
// takes base 97 at index 13, so code 13 plus the value 3 in 5 bits. Length must be 3 to 258 and
// distance at least 1, or the table searches would run below index 0.
void match(BitWriter& w, unsigned length, unsigned distance) {
  unsigned li = 28;
  while (kLengthBase[li] > length) --li;
  literal(w, 257 + li);
  w.bits(length - kLengthBase[li], kLengthExtra[li]);
  unsigned di = 29;
  while (kDistBase[di] > distance) --di;
  w.code(di, 5);
  w.bits(distance - kDistBase[di], kDistExtra[di]);
}

// The single byte 1 gives a = 2 and b = 2, so 0x00020002; empty input gives 1. Reducing after
// every byte keeps both sums below 65521, so each fits its 16-bit half.
std::uint32_t adler32(std::span<const std::uint8_t> data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Appends a PNG chunk. The length field counts the data alone, while the checksum covers type and
// data, hence `start` is taken after the length. `type` must point to at least four characters.
void chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(std::span<const std::uint8_t>(out.data() + start, out.size() - start)));
}

// Picks the neighbour closest to a + b - c. With a = 10, b = 20, c = 12 the estimate is 18, the
// differences are 8, 2 and 6, and b wins. Ties must go to a, then b, then c, because the decoder
// repeats the same choice.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

// The value is inverted on entry and on return, so passing an earlier result as `crc` continues
// the checksum over the next piece of data. The table is built on the first call.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::uint8_t byte : data) crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

std::vector<std::uint8_t> zlibCompress(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  out.reserve(data.size() / 4 + 64);
  BitWriter w(out);
  w.bits(1, 1);  // the only block, and the last
  w.bits(1, 2);  // fixed Huffman codes

  constexpr std::size_t kWindow = 32768, kHashSize = 1u << 15, kMaxChain = 24;
  constexpr unsigned kMinMatch = 3, kMaxMatch = 258;
  // head holds the latest position for each hash and prev links each position to the one before it
  // with that hash; -1 ends a chain. prev is indexed modulo the window, so its size stays fixed
  // however long the input is.
  std::vector<std::int32_t> head(kHashSize, -1);
  std::vector<std::int32_t> prev(kWindow, -1);
  const std::size_t n = data.size();
  auto hashAt = [&](std::size_t i) {
    return ((static_cast<std::uint32_t>(data[i]) << 10) ^ (static_cast<std::uint32_t>(data[i + 1]) << 5) ^
            data[i + 2]) &
           (kHashSize - 1);
  };
  auto insert = [&](std::size_t i) {
    // Hashing reads three bytes, so the last two positions of the input are left out of the
    // chains.
    if (i + 2 >= n) return;
    const std::uint32_t h = hashAt(i);
    prev[i % kWindow] = head[h];
    head[h] = static_cast<std::int32_t>(i);
  };

  std::size_t i = 0;
  while (i < n) {
    unsigned bestLength = 0;
    std::size_t bestDistance = 0;
    if (i + kMinMatch <= n) {
      std::int32_t candidate = head[hashAt(i)];
      const std::size_t limit = std::min<std::size_t>(kMaxMatch, n - i);
      for (std::size_t chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        const auto c = static_cast<std::size_t>(candidate);
        // Deflate distances reach 32768 at most; chains run from new to old, so once one candidate
        // is too far the rest are too.
        if (i - c > kWindow - 1) break;
        // The comparison may run past i into bytes the match itself covers, which deflate allows.
        // 300 zeros become one literal, a match of 258 at distance 1 and a match of 41 at distance
        // 1. Different triples sharing a hash are sorted out here as well.
        unsigned length = 0;
        while (length < limit && data[c + length] == data[i + length]) ++length;
        // A strict comparison keeps the nearest of equally long matches, which needs no more extra
        // distance bits than a farther one.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = i - c;
          if (length == limit) break;
        }
        const std::int32_t next = prev[c % kWindow];
        if (next >= candidate) break;  // the slot was reused by a newer position
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      match(w, bestLength, static_cast<unsigned>(bestDistance));
      // Positions enter the chains after the search at i, otherwise i would find itself at
      // distance 0. Those inside the match go in too, so later data can refer to them.
      for (unsigned k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      literal(w, data[i]);
      insert(i);
      ++i;
    }
  }
  // Symbol 256 ends the block; for empty input it is the block's whole content.
  literal(w, 256);
  // The checksum is appended straight to `out`, past the bit writer, so the waiting bits must be
  // out first.
  w.flush();
  put32(out, adler32(data));
  return out;
}

std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> rgba, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> filtered;
  filtered.reserve((stride + 1) * static_cast<std::size_t>(height));
  std::array<std::vector<std::uint8_t>, 5> rows;
  for (auto& r : rows) r.resize(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* cur = rgba.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* up = y > 0 ? cur - stride : nullptr;
    // Each of the five filters; the row keeps the one with the smallest sum of signed bytes,
    // the usual cheap stand-in for "compresses best".
    std::size_t best = 0;
    long bestScore = -1;
    for (std::size_t f = 0; f < 5; ++f) {
      long score = 0;
      for (std::size_t x = 0; x < stride; ++x) {
        // Neighbours are taken from the unfiltered picture, 4 bytes back for the same channel of
        // the pixel to the left. Those outside the picture count as 0, as the decoder assumes.
        const int a = x >= 4 ? cur[x - 4] : 0;
        const int b = up ? up[x] : 0;
        const int c = (x >= 4 && up) ? up[x - 4] : 0;
        int v = cur[x];
        switch (f) {
          case 1: v -= a; break;
          case 2: v -= b; break;
          case 3: v -= (a + b) / 2; break;
          case 4: v -= paeth(a, b, c); break;
          default: break;
        }
        // Differences wrap modulo 256, and the decoder's addition wraps back: 3 - 5 is stored as
        // 254 and scores 2.
        const auto byte = static_cast<std::uint8_t>(v);
        rows[f][x] = byte;
        score += byte < 128 ? byte : 256 - byte;
      }
      // On a tie the lower filter number stays. An opaque row equal to the one above scores 0 with
      // filters 2 and 4, so 2 is written.
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        best = f;
      }
    }
    filtered.push_back(static_cast<std::uint8_t>(best));
    filtered.insert(filtered.end(), rows[best].begin(), rows[best].end());
  }

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, standard filters, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlibCompress(filtered));
  chunk(png, "IEND", {});
  return png;
}

void writePng(const std::filesystem::path& file, std::span<const std::uint8_t> rgba, int width, int height) {
  // The signs are tested first, so the casts in the size product see positive numbers.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw RenderError("screenshot " + file.string() + ": picture size does not match its pixels");
  // Encoding comes before opening, since opening truncates: if encoding throws, an existing file
  // keeps its content.
  const std::vector<std::uint8_t> png = encodePng(rgba, width, height);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw RenderError("screenshot " + file.string() + ": cannot open the file for writing");
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out) throw RenderError("screenshot " + file.string() + ": writing failed");
}

}  // namespace engine
