// Feeds arbitrary bytes to the settings file's reader as if they were
// setting.json on disk. A file is either refused with a reason or read; what
// is read lays over the defaults, is written in the store's form (or refused
// as too large), and that text reads back to the same entries in the same
// order. Nothing may crash, and no reading may outgrow its limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/outside_json.h"
#include "shell/services/store/store.h"

namespace {

using namespace nivo;

[[noreturn]] void fail(const char* why, std::string_view input) {
  std::fprintf(stderr, "settings fuzzer: %s\n  input: %.*s\n", why, int(input.size()), input.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Result<Json> entries = shell::deserialize_store(input);
  if (!entries.ok()) {
    if (!entries.error().starts_with("Failed to deserialize store. ")) fail("a refusal without its kind", input);
    return 0;
  }
  if (!entries.value().is_object()) fail("read something other than an object", input);

  Json cache = Json{{"theme", "system"}, {"nickname", ""}};
  merge_members(cache, entries.value());
  for (const auto& [key, value] : entries.value().items())
    if (cache.at(key) != value) fail("a member of the file was lost over the defaults", input);

  Result<std::string> written = shell::serialize_store(cache);
  if (!written.ok()) {
    // Invalid text cannot reach here (the reader refuses it), so only the size may stop a save.
    if (written.error() != "Failed to serialize store. the settings would take more than 1 MiB")
      fail("a save failed for another reason than its size", input);
    return 0;
  }
  Result<Json> reread = shell::deserialize_store(written.value());
  if (!reread.ok()) fail("the written form does not read back", input);
  if (reread.value().dump() != cache.dump()) fail("the written form reads back different or reordered", input);
  return 0;
}
