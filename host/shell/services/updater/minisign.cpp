/*
 * Checks a detached minisign signature with libsodium: both Base64 texts are decoded into files,
 * and the second line of each into key or signature bytes. The algorithm and key id are compared
 * before any Ed25519 check, then the signature is checked over the data, or over its BLAKE2b-512
 * hash for "ED", and last the global signature over the signature bytes plus trusted comment. Each
 * stage fails with its own message.
 */
#include "minisign.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace nivo::shell::updater {

namespace {

constexpr std::size_t kKeyIdBytes = 8;
// Two algorithm bytes, the eight-byte key id, then the key or signature: 2 + 8 + 32 and 2 + 8 +
// 64.
constexpr std::size_t kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr std::size_t kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // 74
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::string> base64_decode(std::string_view text) {
  // Decoded Base64 is never longer than its text, so this buffer always suffices.
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // Line breaks inside the text are skipped; the `end` check refuses any character the decoder
  // stopped at.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\r\n",
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The lines of a minisign file; a final newline ends the last line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    // A file with "\r\n" endings gives the same lines as one with "\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  return lines;
}

}  // namespace

Status verify_minisign(std::string_view data, const std::string& pubkey_b64, const std::string& signature_b64) {
  if (sodium_init() < 0) return Status::failure("the signature library could not start");

  auto key_file = base64_decode(pubkey_b64);
  if (!key_file) return Status::failure("the updater public key is not valid Base64");
  auto key_lines = lines_of(*key_file);
  // The first line is the untrusted comment; the key itself is in the second.
  if (key_lines.size() < 2) return Status::failure("the updater public key is not a minisign public key");
  auto key = base64_decode(key_lines[1]);
  if (!key || key->size() != kPublicKeyBytes || key->compare(0, 2, "Ed") != 0)
    return Status::failure("the updater public key is not a minisign public key");

  auto sig_file = base64_decode(signature_b64);
  if (!sig_file) return Status::failure("the update signature is not valid Base64");
  auto sig_lines = lines_of(*sig_file);
  // Untrusted comment, signature, trusted comment, global signature; rfind(prefix, 0) tests that
  // the third line starts with the prefix.
  if (sig_lines.size() < 4 || sig_lines[2].rfind(kTrustedPrefix, 0) != 0)
    return Status::failure("the update signature is not a minisign signature");
  auto sig = base64_decode(sig_lines[1]);
  auto global = base64_decode(sig_lines[3]);
  if (!sig || sig->size() != kSignatureBytes || !global || global->size() != crypto_sign_BYTES)
    return Status::failure("the update signature is not a minisign signature");

  const std::string algorithm = sig->substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return Status::failure("the update signature uses an unknown algorithm");
  // Bytes 2 to 9 of both blobs are the key id, compared before any signature check.
  if (sig->compare(2, kKeyIdBytes, *key, 2, kKeyIdBytes) != 0)
    return Status::failure("the update was signed with another key than the updater's public key");

  const auto* public_key = reinterpret_cast<const unsigned char*>(key->data() + 2 + kKeyIdBytes);
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 2 + kKeyIdBytes);
  int rc = 0;
  if (algorithm == "ED") {
    // BLAKE2b at its maximum output of 64 bytes, the hash that "ED" signatures cover.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    rc = crypto_sign_verify_detached(signature, hash.data(), hash.size(), public_key);
  } else {
    rc = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                     public_key);
  }
  if (rc != 0) return Status::failure("the update signature does not match the downloaded archive");

  // The trusted comment is signed together with the signature itself.
  std::string signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment += sig_lines[2].substr(kTrustedPrefix.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  public_key) != 0)
    return Status::failure("the trusted comment of the update signature has been changed");
  return Status::success();
}

}  // namespace nivo::shell::updater
