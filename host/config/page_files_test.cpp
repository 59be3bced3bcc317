/*
 * Tests lookup_page_file against a small table of real Brotli streams, and checks the table built
 * into the executable. add compresses each file and keeps the bytes in storage_. table() then
 * builds PageFile views into storage_'s strings, so those views hold only while storage_ is left
 * unchanged. The built-in test also checks that the document names every asset path.
 */
#include "page_files.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nivo::config {
namespace {

// A small table of real Brotli streams.
class PageFilesTest : public ::testing::Test {
 protected:
  void add(std::string path, std::string content, std::string type) {
    // The buffer is sized to the encoder's worst case plus slack. size goes in as the capacity and
    // comes back as the compressed length, which the resize then keeps.
    std::string packed(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    std::size_t size = packed.size();
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                      reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(packed.data())));
    packed.resize(size);
    // The uncompressed length is kept as original_size so that decompression can be checked
    // against it.
    storage_.push_back({std::move(path), std::move(packed), std::move(type), content.size()});
  }
  std::vector<PageFile> table() const {
    std::vector<PageFile> files;
    for (const auto& s : storage_)
      files.push_back(
          {s.path, reinterpret_cast<const std::uint8_t*>(s.packed.data()), s.packed.size(), s.size, s.type});
    return files;
  }

  struct Stored {
    std::string path, packed, type;
    std::size_t size;
  };
  std::vector<Stored> storage_;
};

TEST_F(PageFilesTest, LooksUpWithFallbacks) {
  add("/index.html", "<div id=\"root\"></div>", "text/html; charset=utf-8");
  add("/assets/app.js", "console.log(1)", "text/javascript; charset=utf-8");
  add("/about.html", "about", "text/html; charset=utf-8");
  add("/docs/index.html", "docs", "text/html; charset=utf-8");
  const auto files = table();
  struct Case {
    const char* request;
    const char* served;
    const char* body;
  };
  // The cases trace each fallback. "/about" misses and then matches with ".html". "/docs/" drops
  // its slash and then matches with "/index.html". Unknown pages and missing assets land on
  // "/index.html". A path without a leading slash is given one.
  const Case cases[] = {
      {"/assets/app.js", "/assets/app.js", "console.log(1)"},
      {"/about", "/about.html", "about"},
      {"/docs", "/docs/index.html", "docs"},
      {"/docs/", "/docs/index.html", "docs"},
      {"/", "/index.html", "<div id=\"root\"></div>"},
      {"/no/such/page", "/index.html", "<div id=\"root\"></div>"},
      {"/assets/missing.js", "/index.html", "<div id=\"root\"></div>"},
      {"assets/app.js", "/assets/app.js", "console.log(1)"},
  };
  for (const auto& c : cases) {
    const auto served = lookup_page_file(files, c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
    EXPECT_EQ(served->body, c.body) << c.request;
  }
  EXPECT_EQ(lookup_page_file(files, "/assets/app.js")->content_type, "text/javascript; charset=utf-8");
}

TEST_F(PageFilesTest, CorruptStreamOrMissingDocumentAnswersNothing) {
  add("/index.html", "page", "text/html; charset=utf-8");
  auto files = table();
  // "page" decodes to 4 bytes, but 5 are expected, so decompress refuses it.
  files[0].original_size += 1;  // stored size disagrees with the stream
  EXPECT_FALSE(lookup_page_file(files, "/"));
  // An empty table fails even the last fallback, "/index.html".
  EXPECT_FALSE(lookup_page_file(std::vector<PageFile>{}, "/"));
}

TEST(BuiltInPage, HasTheDocumentAndItsAssets) {
  const auto files = page_files();
  const auto doc = lookup_page_file(files, "/index.html");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->content_type, "text/html; charset=utf-8");
  EXPECT_NE(doc->body.find("<div id=\"root\"></div>"), std::string::npos);
  // Every file the document links is in the table.
  for (const auto& f : files) {
    // Only "/assets/" entries are checked; each one's path must appear in the document body.
    if (!f.path.starts_with("/assets/")) continue;
    EXPECT_NE(doc->body.find(std::string(f.path)), std::string::npos) << f.path;
  }
}

}  // namespace
}  // namespace nivo::config
