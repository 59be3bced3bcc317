// Feeds arbitrary bytes to the updater as the release server's answer. The
// check either fails with a text or yields a release with an address and a
// signature; nothing may crash, and no reading may outgrow its limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/services/updater/manifest.h"

namespace {

using namespace nivo;

[[noreturn]] void fail(const char* why, std::string_view input) {
  std::fprintf(stderr, "manifest fuzzer: %s\n  input: %.*s\n", why, int(input.size()), input.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Result<Json> manifest = shell::updater::read_manifest_json(input);
  if (!manifest.ok()) {
    if (!manifest.error().starts_with("the updater response is not valid JSON: "))
      fail("a refusal without its kind", input);
    return 0;
  }
  Result<shell::updater::Release> release = shell::updater::parse_manifest(manifest.value(), "linux-x86_64");
  if (!release.ok()) {
    if (release.error().empty()) fail("a failure without a text", input);
    return 0;
  }
  if (release.value().raw != manifest.value()) fail("the raw manifest differs from what was read", input);
  (void)release.value().raw.dump();  // what the page is sent
  return 0;
}
