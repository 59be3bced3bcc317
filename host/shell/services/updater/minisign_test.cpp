/*
 * Tests verify_minisign on signatures made by the minisign tool, each case run for both hashed
 * ("ED") and legacy ("Ed") signatures, and checks that a changed archive byte, signature
 * character, trusted comment or key is refused, as are texts that are not Base64 or not minisign
 * files.
 */
#include "minisign.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace nivo::shell::updater {
namespace {

using testing::base64;
using testing::MinisignKey;
using testing::TempDir;
using testing::write_file;

// The signature file's lines, for tampering with one of them.
std::vector<std::string> lines(const std::string& sig_b64) {
  std::string text(sig_b64.size(), '\0');
  std::size_t len = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), sig_b64.data(), sig_b64.size(), nullptr,
                    &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
  text.resize(len);
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops each "\n" and join adds it back, so an untouched list rebuilds the same file.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string join(const std::vector<std::string>& ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\n";
  return base64(s);
}

class Minisign : public ::testing::TestWithParam<bool> {
 protected:
  TempDir dir;
  MinisignKey key{dir.path()};
  std::string archive = testing::bundle_archive("program 1.2.0");
  std::string signature() {
    write_file(dir.path() / "a.tar.gz", archive);
    // A true parameter signs the file itself ("Ed"), false signs its hash ("ED").
    return key.sign_b64(dir.path() / "a.tar.gz", GetParam());
  }
};

TEST_P(Minisign, AcceptsTheToolsSignature) {
  const Status s = verify_minisign(archive, key.pubkey_b64(), signature());
  EXPECT_TRUE(s.ok()) << s.error();
}

TEST_P(Minisign, RefusesAChangedByteOfTheArchive) {
  const std::string sig = signature();
  archive[archive.size() / 2] ^= 1;
  EXPECT_EQ(verify_minisign(archive, key.pubkey_b64(), sig),
            Status::failure("the update signature does not match the downloaded archive"));
}

TEST_P(Minisign, RefusesAChangedSignature) {
  auto ls = lines(signature());
  // Character 20 of the signature line decodes into the Ed25519 signature bytes, past the
  // algorithm and key id, so the length and key id still pass.
  ls[1][20] = ls[1][20] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(verify_minisign(archive, key.pubkey_b64(), join(ls)).ok());
}

TEST_P(Minisign, RefusesAChangedTrustedComment) {
  auto ls = lines(signature());
  // The edit leaves the data's signature valid, so only the global signature check can catch it.
  ls[2] += " (edited)";
  EXPECT_EQ(verify_minisign(archive, key.pubkey_b64(), join(ls)),
            Status::failure("the trusted comment of the update signature has been changed"));
}

TEST_P(Minisign, RefusesAnotherKey) {
  TempDir other_dir;
  // A freshly generated key carries its own key id, so the key-id comparison fails before any
  // signature check.
  MinisignKey other(other_dir.path());
  EXPECT_EQ(verify_minisign(archive, other.pubkey_b64(), signature()),
            Status::failure("the update was signed with another key than the updater's public key"));
}

INSTANTIATE_TEST_SUITE_P(PrehashedAndLegacy, Minisign, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "legacy" : "prehashed"; });

TEST(MinisignInput, RefusesMalformedTexts) {
  TempDir dir;
  MinisignKey key(dir.path());
  write_file(dir.path() / "f", "data");
  const std::string sig = key.sign_b64(dir.path() / "f", false);
  // Each call spoils one input, so each message comes from the first check that input reaches.
  EXPECT_EQ(verify_minisign("data", "not base64!", sig), Status::failure("the updater public key is not valid Base64"));
  EXPECT_EQ(verify_minisign("data", base64("one line\n"), sig),
            Status::failure("the updater public key is not a minisign public key"));
  EXPECT_EQ(verify_minisign("data", key.pubkey_b64(), "%%%"),
            Status::failure("the update signature is not valid Base64"));
  // Only two lines, so the file is refused for having fewer than four.
  EXPECT_EQ(verify_minisign("data", key.pubkey_b64(), base64("untrusted comment: x\nAAAA\n")),
            Status::failure("the update signature is not a minisign signature"));
}

}  // namespace
}  // namespace nivo::shell::updater
