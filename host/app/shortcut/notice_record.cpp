/*
 * Keeps one reason per file, written as the reason plus a newline and replaced atomically. told
 * compares the whole file against that text, and forget deletes the file. An empty path makes
 * remember fail and the other two do nothing.
 */
#include "notice_record.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/services/store/atomic_file.h"

namespace nivo::app {

namespace {

// Far beyond any reason the program gives; a bigger file is not ours.
constexpr std::uintmax_t kMaxRecord = 4096;

}  // namespace

bool NoticeRecord::told(const std::string& reason) const {
  if (file_.empty()) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file_, error);
  // A missing file, a size error or a file over 4096 bytes counts as no record, so a large file is
  // never read.
  if (error || size > kMaxRecord) return false;
  std::ifstream in(file_, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only an exact match counts: the reason without its newline, or with extra bytes, is not on
  // record.
  return !in.bad() && text == reason + "\n";
}

Status NoticeRecord::remember(const std::string& reason) const {
  if (file_.empty()) return Status::failure("no data folder to keep it in");
  return shell::replace_file_atomically(file_, reason + "\n");
}

void NoticeRecord::forget() const {
  if (file_.empty()) return;
  std::error_code ignored;
  // Errors such as an already missing file are ignored.
  std::filesystem::remove(file_, ignored);
}

std::filesystem::path notice_record_file(const std::filesystem::path& data_folder) {
  if (data_folder.empty()) return {};
  return data_folder / "hot-key-notice.txt";
}

}  // namespace nivo::app
