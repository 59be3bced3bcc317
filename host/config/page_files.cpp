/*
 * Serves the page's built-in files. lookup_page_file puts a leading slash on the requested path,
 * tries a fixed chain of candidate names through a linear search, and decompresses the entry that
 * answers with Brotli.
 */
#include "page_files.h"

#include <brotli/decode.h>

namespace nivo::config {

namespace {

const PageFile* find(std::span<const PageFile> files, std::string_view path) {
  for (const auto& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

std::optional<std::string> decompress(const PageFile& f) {
  // The output buffer is sized to the recorded original size, and a stream that decodes to a
  // different length is rejected.
  std::string out(f.original_size, '\0');
  std::size_t decoded = out.size();
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  if (BrotliDecoderDecompress(f.size, f.data, &decoded, dst) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != f.original_size)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<ServedFile> lookup_page_file(std::span<const PageFile> files, std::string_view path) {
  std::string p(path);
  if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
  const PageFile* f = find(files, p);
  if (!f) f = find(files, p + ".html");
  // A trailing slash is dropped first, so "/docs/" and "/docs" both try "/docs/index.html".
  if (!f) f = find(files, (p.back() == '/' ? p.substr(0, p.size() - 1) : p) + "/index.html");
  if (!f) f = find(files, "/index.html");
  if (!f) return std::nullopt;
  auto body = decompress(*f);
  if (!body) return std::nullopt;
  return ServedFile{std::string(f->path), std::string(f->content_type), std::move(*body)};
}

}  // namespace nivo::config
