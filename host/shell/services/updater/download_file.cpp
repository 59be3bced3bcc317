/*
 * Holds a downloaded archive in a temporary file of its own. create makes the file in the first
 * folder that accepts one, and append writes each piece to it. contents maps the finished file
 * read-only once and returns the same view on later calls. The destructor unmaps, closes and
 * deletes the file.
 */
#include "download_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace nivo::shell::updater {

namespace fs = std::filesystem;

Result<std::unique_ptr<DownloadFile>> DownloadFile::create(const std::vector<fs::path>& folders) {
  using R = Result<std::unique_ptr<DownloadFile>>;
  std::string last_error = "no folder to download into";
  for (const auto& folder : folders) {
    // Hidden, and named so that a stale one is plainly ours.
    std::string tmpl = (folder / ".nivo-timer-download-XXXXXX").string();
    // mkostemp replaces the XXXXXX in place, so tmpl ends up holding the file's real path.
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) return R(std::unique_ptr<DownloadFile>(new DownloadFile(fs::path(tmpl), fd)));
    // Only the last folder's failure is reported when no folder takes the file.
    last_error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
  }
  return R::failure(last_error);
}

DownloadFile::~DownloadFile() {
  if (map_) munmap(map_, map_size_);
  if (fd_ >= 0) close(fd_);
  std::error_code ignored;
  fs::remove(path_, ignored);
}

Status DownloadFile::append(std::string_view piece) {
  // write may take only part of the piece, so the rest is sent again; EINTR retries without moving
  // on.
  while (!piece.empty()) {
    const ssize_t n = write(fd_, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return Status::failure("cannot write the update archive to " + path_.string() + ": " + std::strerror(errno));
    piece.remove_prefix(std::size_t(n));
  }
  return Status::success();
}

Result<std::string_view> DownloadFile::contents() {
  using R = Result<std::string_view>;
  if (map_) return std::string_view(static_cast<const char*>(map_), map_size_);
  struct stat st {};
  if (fstat(fd_, &st) != 0) return R::failure("cannot read the update archive: " + std::string(std::strerror(errno)));
  // An empty file is not mapped, since mmap rejects a length of zero.
  if (st.st_size == 0) return std::string_view();
  void* map = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
  if (map == MAP_FAILED) return R::failure("cannot read the update archive: " + std::string(std::strerror(errno)));
  map_ = map;
  map_size_ = std::size_t(st.st_size);
  return std::string_view(static_cast<const char*>(map_), map_size_);
}

}  // namespace nivo::shell::updater
