#include "bundle.h"

#include <cstdlib>

#include <cerrno>

#include "install_target.h"
#include "unpack.h"

namespace nivo::shell::updater {

namespace fs = std::filesystem;

namespace {

bool denied(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
         ec == std::errc::read_only_file_system;
}

// A new, uniquely named folder inside `parent`.
Result<fs::path> make_unique_dir(const fs::path& parent, const std::string& stem, std::error_code& ec) {
  std::string tmpl = (parent / (stem + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) {
    ec = std::error_code(errno, std::generic_category());
    return Result<fs::path>::failure("cannot create a folder in " + parent.string() + ": " + ec.message());
  }
  return fs::path(tmpl);
}

}  // namespace

std::error_code move_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec != std::errc::cross_device_link) return ec;
  ec.clear();
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    fs::remove_all(to);
    return ec;
  }
  fs::remove_all(from, ec);
  return {};
}

std::error_code replace_bundle(const fs::path& fresh, const fs::path& bundle, const MovePath& move) {
  std::error_code ec;
  // The backup sits beside the bundle, so moving the bundle there is a rename.
  // Built by appending: GCC 12 wrongly warns (-Wrestrict) about "." + string&&.
  std::string backup_name = ".";
  backup_name += bundle.filename().string();
  backup_name += ".backup";
  auto backup_dir = make_unique_dir(bundle.parent_path(), backup_name, ec);
  if (!backup_dir.ok()) return ec;
  const fs::path backup = backup_dir.value() / "current_app";
  if ((ec = move(bundle, backup))) {
    fs::remove_all(backup_dir.value());
    return ec;
  }
  if ((ec = move(fresh, bundle))) {
    // Whatever half-moved stays out of the way of the old bundle's return.
    fs::remove_all(bundle);
    if (move(backup, bundle)) return ec;  // the backup folder stays: it holds the only copy
    fs::remove_all(backup_dir.value());
    return ec;
  }
  fs::remove_all(backup_dir.value());
  return {};
}

Status install_bundle(std::string_view archive, const InstallOptions& options) {
  std::error_code ec;
  auto extract = make_unique_dir(options.temp_dir, "nivo-timer-update", ec);
  if (!extract.ok()) return Status::failure(extract.error());
  const fs::path fresh = extract.value();
  auto clean = [&] {
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
  };

  if (Status s = unpack_bundle(archive, fresh); !s.ok()) {
    clean();
    return s;
  }
  if (!fs::is_regular_file(fresh / program_in_bundle())) {
    clean();
    return Status::failure("the update archive does not hold " + program_in_bundle().generic_string());
  }
  ec = replace_bundle(fresh, options.bundle, options.move);
  if (!ec) return Status::success();
  if (denied(ec)) {
    // The authorisation prompt; the paths travel as arguments of their own.
    std::vector<std::string> argv = options.privileged_replace;
    argv.push_back(fresh.string());
    argv.push_back(options.bundle.string());
    const bool done = !options.privileged_replace.empty() && options.run_privileged && options.run_privileged(argv);
    clean();
    return done ? Status::success() : Status::failure(kMoveIntoPlaceError);
  }
  clean();
  return Status::failure("cannot replace " + options.bundle.string() + ": " + ec.message());
}

}  // namespace nivo::shell::updater
