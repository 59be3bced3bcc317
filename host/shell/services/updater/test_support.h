#pragma once
// Fixtures for the updater's unit tests: temporary folders, archives built
// entry by entry, keys and signatures made by the real minisign tool.
#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "install_target.h"

namespace nivo::shell::updater::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "nivo-updater-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// Every entry under `root`: its kind and content (or link target).
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink()) out[rel] = "link:" + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) out[rel] = "dir";
    else out[rel] = "file:" + read_file(e.path());
  }
  return out;
}

// An entry of a test archive.
struct Entry {
  enum Kind { kFile, kDir, kSymlink, kHardlink, kDevice } kind = kFile;
  std::string path;
  std::string content;  // file content, or link target
};

// A gzip-compressed tar archive of `entries`, in order.
inline std::string make_tar_gz(const std::vector<Entry>& entries) {
  std::vector<char> buffer(std::size_t{1} << 22);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, e.kind == Entry::kDir ? 0755 : 0644);
    switch (e.kind) {
      case Entry::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, la_int64_t(e.content.size()));
        break;
      case Entry::kDir: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case Entry::kSymlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case Entry::kHardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
      case Entry::kDevice:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, makedev(1, 3));
        break;
    }
    archive_write_header(a, entry);
    if (e.kind == Entry::kFile) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// A well-formed bundle archive whose program file reads `program`.
inline std::string bundle_archive(const std::string& program) {
  return make_tar_gz(
      {{Entry::kDir, "nivo-timer/", ""},
       {Entry::kFile, "nivo-timer/" + program_in_bundle().generic_string(), program},
       {Entry::kFile, "nivo-timer/share/applications/com.quillon.nivo-timer.desktop", "[Desktop Entry]\n"},
       {Entry::kSymlink, "nivo-timer/share/current", "applications"}});
}

inline std::string base64(const std::string& data) {
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A minisign key pair made by the minisign tool, without a password.
class MinisignKey {
 public:
  explicit MinisignKey(const fs::path& dir) : pub_(dir / "key.pub"), sec_(dir / "key.sec") {
    run("minisign -G -W -p '" + pub_.string() + "' -s '" + sec_.string() + "' >/dev/null");
  }
  // The public key as the configuration carries it.
  std::string pubkey_b64() const { return base64(read_file(pub_)); }
  // The signature of `file` as the manifest carries it; `legacy` signs the
  // file itself ("Ed") rather than its hash ("ED").
  std::string sign_b64(const fs::path& file, bool legacy, const std::string& comment = "release") const {
    const fs::path sig = file.string() + ".minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + sec_.string() + "' -m '" + file.string() +
        "' -x '" + sig.string() + "' -t '" + comment + "' >/dev/null");
    return base64(read_file(sig));
  }

 private:
  static void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  fs::path pub_, sec_;
};

}  // namespace nivo::shell::updater::testing
