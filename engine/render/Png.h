// PNG writing for screenshots: 8-bit RGBA, per-row filters and a small deflate encoder of its
// own (fixed Huffman codes, hashed match search), so pictures need no image library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace engine {

// `rgba` holds width * height * 4 bytes, rows from the top of the picture down.
std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> rgba, int width, int height);
// Throws RenderError naming the file when it cannot be written.
void writePng(const std::filesystem::path& file, std::span<const std::uint8_t> rgba, int width, int height);

// The zlib stream of `data` (deflate with fixed codes, Adler-32 trailer).
std::vector<std::uint8_t> zlibCompress(std::span<const std::uint8_t> data);
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace engine
