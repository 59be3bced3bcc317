// Downloads an update archive and checks its minisign signature exactly as
// the updater does, for update_download.sh to time beside curl + minisign.
// Usage: update_fetch URL PUBKEY_B64 SIGNATURE_B64 [CA_FILE]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "shell/services/updater/download_file.h"
#include "shell/services/updater/http.h"
#include "shell/services/updater/minisign.h"
#include "shell/services/updater/updater_service.h"

namespace {

// Exits with 2 on a usage error, with 1 after printing the error text of any failed step
// (temporary file, transfer, status, reading back, signature), and with 0 only once the signature
// matches.
int fetch_and_verify(int argc, char** argv) {
  using namespace nivo::shell::updater;
  if (argc < 4) {
    std::fprintf(stderr, "usage: update_fetch URL PUBKEY_B64 SIGNATURE_B64 [CA_FILE]\n");
    return 2;
  }
  HttpRequest request;
  request.url = argv[1];
  // Without a fourth argument the CA file is passed on as the empty string.
  request.ca_file = argc > 4 ? argv[4] : "";
  request.headers.emplace_back("Accept", "application/octet-stream");
  request.max_body = kMaxArchiveBytes;
  // The body is not kept in the response: each piece goes through the callback below into the
  // temporary file.
  request.keep_body = false;
  auto file = DownloadFile::create({std::filesystem::temp_directory_path()});
  if (!file.ok()) {
    std::fprintf(stderr, "%s\n", file.error().c_str());
    return 1;
  }
  std::size_t pieces = 0;
  // Whatever append returns is handed back to http_get for each piece; pieces only feeds the
  // printed line.
  auto response = http_get(request, [&](const HttpResponse&, std::string_view piece) {
    ++pieces;
    return file.value()->append(piece);
  });
  // A finished transfer with any status but 200 still fails, and then the message says only
  // "status".
  if (!response.ok() || response.value().status != 200) {
    std::fprintf(stderr, "download failed: %s\n", response.ok() ? "status" : response.error().c_str());
    return 1;
  }
  auto bytes = file.value()->contents();
  if (!bytes.ok()) {
    std::fprintf(stderr, "%s\n", bytes.error().c_str());
    return 1;
  }
  // The signature is checked over the bytes read back from the file, with argv[2] as public key
  // and argv[3] as signature.
  if (auto verified = verify_minisign(bytes.value(), argv[2], argv[3]); !verified.ok()) {
    std::fprintf(stderr, "%s\n", verified.error().c_str());
    return 1;
  }
  std::printf("%zu bytes in %zu pieces, signature good\n", bytes.value().size(), pieces);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An exception from any step is printed with the tool's prefix and turned into exit status 1.
  try {
    return fetch_and_verify(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "update_fetch: %s\n", e.what());
    return 1;
  }
}
