// A PNG reader for the tests, written apart from the encoder: it inflates stored and
// fixed-code deflate blocks, undoes the row filters and checks every checksum, so a picture the
// renderer writes can be compared with the pixels it read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/Png.h"

namespace engine::test {

// Turns PNG bytes back into RGBA pixels for comparison. readPng loads a file and hands it to
// decodePng, which walks the chunks, joins the IDAT data, has an Inflater unpack it and then
// undoes the filters row by row. The resulting Picture has four bytes per pixel and rows packed
// without padding, in file order. A failed check throws std::runtime_error, so a test reports the
// reason instead of comparing a wrong picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Unpacks one zlib stream. Good for a single run(), which appends to out_ without emptying it
// first. Plain numbers arrive lowest bit first, Huffman codes highest bit first; bits() and code()
// keep the two apart.
class Inflater {
 public:
  explicit Inflater(const std::vector<std::uint8_t>& in) : in_(in) {}

  std::vector<std::uint8_t> run() {
    // Two header bytes and four of checksum make 6 the least size. The header as one big-endian
    // number must divide by 31, and a low nibble of 8 in its first byte means deflate: 0x78 0x01
    // is 30721 = 31 * 991.
    if (in_.size() < 6 || ((in_[0] << 8) | in_[1]) % 31 != 0 || (in_[0] & 0x0F) != 8)
      throw std::runtime_error("bad zlib header");
    pos_ = 2;
    bool last = false;
    while (!last) {
      last = bits(1) != 0;
      const unsigned type = bits(2);
      if (type == 0) {
        stored();
      } else if (type == 1) {
        fixed();
      } else {
        throw std::runtime_error("unexpected block type " + std::to_string(type));
      }
    }
    bitCount_ = 0;  // the Adler-32 sum starts at the next byte
    std::uint32_t adler = 0;
    for (int i = 0; i < 4; ++i) adler = (adler << 8) | byte();
    // a sums the bytes starting from 1, b sums the running values of a. The single byte 97 gives
    // 98 for both, so 0x00620062.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : out_) {
      a = (a + c) % 65521u;
      b = (b + a) % 65521u;
    }
    if (adler != ((b << 16) | a)) throw std::runtime_error("Adler-32 mismatch");
    return out_;
  }

 private:
  std::uint8_t byte() {
    if (pos_ >= in_.size()) throw std::runtime_error("stream ends early");
    return in_[pos_++];
  }
  // The first bit read becomes the lowest. A block starting with byte 0x03 gives 1 for the
  // last-block flag, then 1 for the type. With n = 0 nothing is read and 0 returned, which the
  // zero entries in the extra-bit tables rely on.
  unsigned bits(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
      if (bitCount_ == 0) {
        current_ = byte();
        bitCount_ = 8;
      }
      v |= ((current_ >> (8 - bitCount_)) & 1u) << i;
      --bitCount_;
    }
    return v;
  }
  // Reads a Huffman code of up to `n` bits, most significant first.
  unsigned code(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bits(1);
    return v;
  }
  // Tries the shortest code first and adds a bit while no range fits. Literal 65 is coded 0x71:
  // the first seven bits give 0x38, above 0x17, and the eighth makes 0x71, so 0x71 - 0x30 = 65.
  unsigned fixedSymbol() {
    unsigned v = code(7);
    if (v <= 0x17) return 256 + v;
    v = (v << 1) | bits(1);
    if (v >= 0x30 && v <= 0xBF) return v - 0x30;
    if (v >= 0xC0 && v <= 0xC7) return 280 + v - 0xC0;
    v = (v << 1) | bits(1);
    if (v >= 0x190 && v <= 0x1FF) return 144 + v - 0x190;
    throw std::runtime_error("bad literal code");
  }
  void stored() {
    // Stored data begins on a byte boundary, so the rest of the current byte is dropped.
    bitCount_ = 0;
    const unsigned len = byte() | (byte() << 8);
    const unsigned nlen = byte() | (byte() << 8);
    if ((len ^ 0xFFFFu) != nlen) throw std::runtime_error("stored block length check");
    for (unsigned i = 0; i < len; ++i) out_.push_back(byte());
  }
  void fixed() {
    static const unsigned lbase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lextra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const unsigned dbase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int dextra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      const unsigned sym = fixedSymbol();
      if (sym < 256) {
        out_.push_back(static_cast<std::uint8_t>(sym));
      } else if (sym == 256) {
        return;
      } else {
        const unsigned li = sym - 257;
        // Symbols 286 and 287 have codes but no length; the tables end at 285.
        if (li >= 29) throw std::runtime_error("bad length symbol");
        // Symbol 266 has index 9: base 13 and one extra bit, so a length of 13 or 14.
        const unsigned length = lbase[li] + bits(lextra[li]);
        const unsigned di = code(5);
        if (di >= 30) throw std::runtime_error("bad distance symbol");
        const unsigned distance = dbase[di] + bits(dextra[di]);
        if (distance > out_.size()) throw std::runtime_error("distance before the start");
        const std::size_t from = out_.size() - distance;
        // Byte by byte, because source and target may overlap: distance 1 with length 5 repeats
        // the last byte five times. An index is used since push_back may move the buffer.
        for (unsigned i = 0; i < length; ++i) out_.push_back(out_[from + i]);
      }
    }
  }

  // Held by reference, so the input must outlive the run.
  const std::vector<std::uint8_t>& in_;
  std::size_t pos_ = 0;
  std::uint8_t current_ = 0;
  int bitCount_ = 0;
  std::vector<std::uint8_t> out_;
};

inline std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
         d[at + 3];
}

inline Picture decodePng(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin()))
    throw std::runtime_error("no PNG signature");
  Picture pic;
  std::vector<std::uint8_t> idat;
  bool ended = false;
  // A chunk is length, type, data and CRC: 12 bytes besides the data, which is exactly what an
  // empty IEND takes.
  for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
    const std::uint32_t length = be32(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::span<const std::uint8_t> typed(png.data() + at + 4, length + 4);
    if (crc32(typed) != be32(png, at + 8 + length)) throw std::runtime_error("CRC mismatch in " + type);
    const std::size_t data = at + 8;
    if (type == "IHDR") {
      pic.width = static_cast<int>(be32(png, data));
      pic.height = static_cast<int>(be32(png, data + 4));
      if (png[data + 8] != 8 || png[data + 9] != 6) throw std::runtime_error("not 8-bit RGBA");
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks at any byte, so the pieces are
      // joined before unpacking.
      idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(data),
                  png.begin() + static_cast<std::ptrdiff_t>(data + length));
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended) throw std::runtime_error("no IEND chunk");
  const std::vector<std::uint8_t> raw = Inflater(idat).run();
  const std::size_t stride = static_cast<std::size_t>(pic.width) * 4;
  // Each row has one filter byte before its pixels: 3 x 2 pixels need (12 + 1) * 2 = 26 bytes.
  if (raw.size() != (stride + 1) * static_cast<std::size_t>(pic.height))
    throw std::runtime_error("wrong data size");
  pic.rgba.resize(stride * static_cast<std::size_t>(pic.height));
  for (int y = 0; y < pic.height; ++y) {
    const std::uint8_t filter = raw[static_cast<std::size_t>(y) * (stride + 1)];
    const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (stride + 1) + 1];
    std::uint8_t* out = &pic.rgba[static_cast<std::size_t>(y) * stride];
    // Points into the finished output, as the filters predict from restored bytes, not from
    // filtered ones.
    const std::uint8_t* up = y > 0 ? out - stride : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      // Left, above and above-left, one whole pixel (four bytes) away; neighbours outside the
      // picture count as 0.
      const int a = x >= 4 ? out[x - 4] : 0, b = up ? up[x] : 0, c = (x >= 4 && up) ? up[x - 4] : 0;
      int pred = 0;
      switch (filter) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          // Paeth picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 100,
          // b = 50, c = 60, p is 90 and the distances are 10, 40 and 30, so a is taken.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: throw std::runtime_error("bad filter " + std::to_string(filter));
      }
      // The cast wraps at 256: 250 + 10 gives 4.
      out[x] = static_cast<std::uint8_t>(in[x] + pred);
    }
  }
  return pic;
}

inline Picture readPng(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return decodePng(bytes);
}

}  // namespace engine::test
