/*
 * Streams a gzip-compressed tar held in memory through libarchive's reader into a disk writer, one
 * entry at a time, after checking each entry's path with inside_path. The first named component of
 * the first entry becomes the top folder, and every later entry must share it. The rest of each
 * path is placed under dest, so the top folder itself is never written. Hard-link targets go
 * through the same check, and symlink targets are resolved lexically from the link's own folder.
 * Any refusal or libarchive error returns at once and leaves entries already written in place.
 */
#include "unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>

namespace nivo::shell::updater {

namespace {

namespace fs = std::filesystem;

// These deleters let unique_ptr free the read and write handles on every early return below.
struct ReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};

// Whole components are compared, so a name such as "a..b" passes while "a/../b" does not.
bool has_dot_dot(const fs::path& p) {
  for (const auto& part : p)
    if (part == "..") return true;
  return false;
}

// A path inside the bundle, relative to its top folder, checked.
Result<fs::path> inside_path(const std::string& name, std::string& top) {
  using R = Result<fs::path>;
  const fs::path p(name);
  if (p.is_absolute()) return R::failure("the update archive holds an absolute path: " + name);
  if (has_dot_dot(p)) return R::failure("the update archive holds a path that leaves its folder: " + name);
  // Leading "." and empty components are skipped before the top is taken, so "./bundle/x" and
  // "bundle/x" name the same top folder.
  auto it = p.begin();
  while (it != p.end() && (*it == "." || it->empty())) ++it;
  if (it == p.end()) return R::failure("the update archive holds an empty path");
  // The first entry fixes `top` through the reference, and later calls compare against that value.
  if (top.empty()) top = it->string();
  if (*it != top) return R::failure("the update archive holds more than one top folder: " + name);
  fs::path rest;
  // Example: "bundle/./app/x" with top "bundle" gives "app/x". "bundle/" gives an empty path,
  // which the caller treats as the top folder itself.
  for (++it; it != p.end(); ++it)
    if (*it != "." && !it->empty()) rest /= *it;
  return rest;
}

}  // namespace

Status unpack_bundle(std::string_view bytes, const fs::path& dest) {
  std::unique_ptr<archive, ReadCloser> in(archive_read_new());
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return Status::failure(std::string("the update archive cannot be read: ") + archive_error_string(in.get()));

  // The entry paths are rewritten to absolute paths inside `dest` after our
  // own checks, so the absolute-path flag cannot be among these.
  std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

  // `top` starts empty and is filled from the first entry's path; `any` records whether an entry
  // other than the top folder was written.
  std::string top;
  bool any = false;
  archive_entry* entry = nullptr;
  while (true) {
    const int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK)
      return Status::failure(std::string("the update archive cannot be read: ") + archive_error_string(in.get()));
    // A missing pathname becomes "", which inside_path refuses as an empty path.
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    auto rel = inside_path(name, top);
    if (!rel.ok()) return Status::failure(rel.error());
    if (rel.value().empty()) continue;  // the top folder itself

    const char* hardlink = archive_entry_hardlink(entry);
    const mode_t type = archive_entry_filetype(entry);
    // Only regular files, folders and symlinks pass this test. Hard-link entries skip it and are
    // judged by their target instead.
    if (!hardlink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return Status::failure("the update archive holds a special file: " + name);
    if (hardlink) {
      // The target must lie under the same top folder as the entries. A target that is the top
      // folder itself (an empty result) is refused too.
      std::string link_top = top;
      auto link_rel = inside_path(hardlink, link_top);
      if (!link_rel.ok() || link_rel.value().empty())
        return Status::failure("the update archive holds a hard link that points outside it: " + name);
      // The target is rewritten to an absolute path under dest, in the same way as the entry paths
      // at the next step.
      archive_entry_set_hardlink(entry, (dest / link_rel.value()).c_str());
    }
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      const fs::path t(target ? target : "");
      // Lexically resolved from the link's own folder, it must stay inside.
      const fs::path resolved = (rel.value().parent_path() / t).lexically_normal();
      // Example: a link at "app/lib/so" to "../../x" resolves to "x" and passes. A link to
      // "../../../x" resolves to "../x" and is refused.
      if (t.empty() || t.is_absolute() || resolved.empty() || *resolved.begin() == "..")
        return Status::failure("the update archive holds a link that points outside it: " + name);
    }
    archive_entry_set_pathname(entry, (dest / rel.value()).c_str());
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
      return Status::failure("the update archive cannot be unpacked: " + std::string(archive_error_string(out.get())));
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int r = ARCHIVE_OK;
    // The body is copied block by block at the reader's offsets. The reader ends with ARCHIVE_EOF,
    // and any other code is a read failure.
    while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK)
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
        return Status::failure("the update archive cannot be unpacked: " +
                               std::string(archive_error_string(out.get())));
    if (r != ARCHIVE_EOF)
      return Status::failure(std::string("the update archive cannot be read: ") + archive_error_string(in.get()));
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      return Status::failure("the update archive cannot be unpacked: " + std::string(archive_error_string(out.get())));
    any = true;
  }
  // Closing applies what the disk writer deferred, such as folder times and permissions, so a
  // failure here also fails the unpack.
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return Status::failure("the update archive cannot be unpacked: " + std::string(archive_error_string(out.get())));
  // An archive that holds only its top folder counts as empty.
  if (!any) return Status::failure("the update archive is empty");
  return Status::success();
}

}  // namespace nivo::shell::updater
