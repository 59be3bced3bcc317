/*
 * Replaces a file's content by writing a uniquely named hidden temporary beside it, flushing it
 * and renaming it over the target, then flushing the folder so the rename lasts. Temporaries
 * follow one naming pattern, which remove_stale_temporaries recognises to clear what interrupted
 * writers left.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace nivo::shell {

namespace {

Status failed(const std::string& what, const std::filesystem::path& path, int error) {
  return Status::failure(what + " " + path.string() + ": " + std::strerror(error));
}

// Loops because write may take only part of the bytes; an interrupted call is retried, and any
// other error ends the loop.
Status write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("cannot write", path, errno);
    bytes.remove_prefix(std::size_t(n));
  }
  return Status::success();
}

// "." + the file's name + "." + six letters or digits, the pattern mkostemp fills in.
std::string temporary_pattern(const std::filesystem::path& path) {
  // For /d/setting.json this gives /d/.setting.json.XXXXXX.
  return (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
}

// With file_name setting.json, .setting.json.a1B2c3 matches, while .setting.json.a1B2c (five
// characters) and .setting.json.a1-2c3 do not.
bool is_temporary_of(const std::string& name, const std::string& file_name) {
  const std::string prefix = "." + file_name + ".";
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Without this the rename itself may not survive a power cut.
Status sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open folder", folder, errno);
  const int rc = ::fsync(fd);
  // errno is kept before close, which may overwrite it.
  const int error = errno;
  ::close(fd);
  if (rc != 0) return failed("cannot flush folder", folder, error);
  return Status::success();
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // A bare file name has no parent, so the current folder is used.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Status::failure("cannot create folder " + folder.string() + ": " + ec.message());

  // A name of its own per writer, so two saves never share a half-written file.
  std::string temp = temporary_pattern(folder / path.filename());
  // mkostemp fills the X's in temp's own buffer, so temp then holds the real name.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed("cannot create a file in", folder, errno);

  Status written = write_all(fd, bytes, temp);
  // Each step runs only if every step before it succeeded; the data is flushed before the rename
  // so the target never names unwritten content.
  if (written.ok() && ::fsync(fd) != 0) written = failed("cannot flush", temp, errno);
  if (::close(fd) != 0 && written.ok()) written = failed("cannot close", temp, errno);
  if (written.ok() && ::rename(temp.c_str(), path.c_str()) != 0) written = failed("cannot replace", path, errno);
  // On failure the temporary is removed and the old target is left as it was.
  if (!written.ok()) {
    ::unlink(temp.c_str());
    return written;
  }
  return sync_folder(folder);
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string file_name = path.filename().string();
  std::error_code ec;
  // An error opening or advancing the listing ends the scan silently.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only files: a folder that happens to match is not ours to remove.
    std::error_code ignored;
    if (is_temporary_of(name, file_name) && it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace nivo::shell
