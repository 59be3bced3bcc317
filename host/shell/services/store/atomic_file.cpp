#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace nivo::shell {

namespace {

Status failed(const std::string& what, const std::filesystem::path& path, int error) {
  return Status::failure(what + " " + path.string() + ": " + std::strerror(error));
}

Status write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("cannot write", path, errno);
    bytes.remove_prefix(std::size_t(n));
  }
  return Status::success();
}

// Without this the rename itself may not survive a power cut.
Status sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open folder", folder, errno);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return failed("cannot flush folder", folder, error);
  return Status::success();
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Status::failure("cannot create folder " + folder.string() + ": " + ec.message());

  // A name of its own per writer, so two saves never share a half-written file.
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed("cannot create a file in", folder, errno);

  Status written = write_all(fd, bytes, temp);
  if (written.ok() && ::fsync(fd) != 0) written = failed("cannot flush", temp, errno);
  if (::close(fd) != 0 && written.ok()) written = failed("cannot close", temp, errno);
  if (written.ok() && ::rename(temp.c_str(), path.c_str()) != 0) written = failed("cannot replace", path, errno);
  if (!written.ok()) {
    ::unlink(temp.c_str());
    return written;
  }
  return sync_folder(folder);
}

}  // namespace nivo::shell
