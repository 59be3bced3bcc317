#pragma once
// The page's files, built into the executable compressed with Brotli.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nivo::config {

struct PageFile {
  std::string_view path;     // with a leading "/"
  const std::uint8_t* data;  // Brotli stream
  std::size_t size;
  std::size_t original_size;
  std::string_view content_type;  // with charset for text
};

// Generated at build time from the Vite output.
std::span<const PageFile> page_files();

struct ServedFile {
  std::string path;  // the table entry that answered
  std::string content_type;
  std::string body;  // decompressed
};

// Looks `path` up in `files`: as is, then with ".html", then with
// "/index.html", then falls back to "/index.html". Empty only when the
// table has no "/index.html" or a stored stream is corrupt.
std::optional<ServedFile> lookup_page_file(std::span<const PageFile> files, std::string_view path);

}  // namespace nivo::config
