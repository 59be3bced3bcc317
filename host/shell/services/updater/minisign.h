#pragma once
// Checks a minisign signature (Ed25519; "ED": over the BLAKE2b-512 hash of
// the data, "Ed": over the data itself) and its trusted comment.
#include <string>
#include <string_view>

#include "base/error.h"

namespace nivo::shell::updater {

// `pubkey_b64` and `signature_b64` are the Base64 texts of a whole minisign
// public-key file and signature file, as the configuration and the manifest
// carry them. Succeeds only when every check holds.
Status verify_minisign(std::string_view data, const std::string& pubkey_b64, const std::string& signature_b64);

}  // namespace nivo::shell::updater
