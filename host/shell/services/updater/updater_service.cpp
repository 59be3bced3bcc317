/*
 * Registers the updater's check, download, install and download_and_install commands and runs
 * their network and disk work through settings.run_blocking. By default that posts to one worker
 * thread, started on first use. Arguments, resource ids and prerequisites are read on the calling
 * side, so malformed calls fail before any work is queued. A check stores the release it finds in
 * the page's resource table as a FoundUpdate and returns its rid. A download streams the archive
 * to a file, verifies its minisign signature and stores a VerifiedBytes, and install replaces the
 * bundle from those bytes. Transfers go on only while the worker is not stopping and, for
 * downloads, while the update's rid stays open.
 */
#include "updater_service.h"

#include <strings.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "base/outside_json.h"
#include "download_file.h"
#include "manifest.h"
#include "minisign.h"
#include "shell/channel.h"
#include "shell/resource_args.h"

namespace nivo::shell::updater {

namespace {

// A release found by a check, held for the page under a rid.
struct FoundUpdate {
  Release release;
  // This is the version that was running at check time; it is reported as currentVersion.
  std::string current_version;
};

// A downloaded archive whose signature has been checked.
struct VerifiedBytes {
  std::shared_ptr<DownloadFile> file;
  // The view refers to the content that `file` holds, so the two are kept together and the file
  // lives as long as any use of the view.
  std::string_view bytes;  // the file's content
};

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not expanded again.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::string percent_encode_version(const std::string& v) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v) {
    // Control bytes, DEL, '+' and non-ASCII bytes become %XX with uppercase hex. For example, '+'
    // (0x2B) gives c>>4 = 2 and c&15 = 11, which is "%2B".
    if (c < 0x20 || c == 0x7f || c == '+' || c >= 0x80) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// The request options the page may pass to check and download.
HttpRequest request_options(const Invocation& call, const UpdaterSettings& s, std::function<bool()> keep_going) {
  // Absent or null arguments keep the defaults. A "headers" value that is not a list of two-string
  // lists throws before any work is queued.
  HttpRequest r;
  r.keep_going = std::move(keep_going);
  r.stall = s.stall;
  r.user_agent = s.user_agent;
  r.ca_file = s.ca_file;
  // Plain http is allowed only under the same setting that permits http endpoints.
  r.allow_http = s.dangerous_insecure_transport;
  if (call.args.contains("headers") && !call.args.at("headers").is_null()) {
    const Json headers = arg<Json>(call, "headers");
    if (!headers.is_array())
      throw CommandError(invalid_args_text(call.command, "headers", "expected a list of name and value pairs"));
    for (const auto& pair : headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        throw CommandError(invalid_args_text(call.command, "headers", "expected a list of name and value pairs"));
      r.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (call.args.contains("timeout") && !call.args.at("timeout").is_null())
    r.timeout_ms = arg<std::uint64_t>(call, "timeout");
  if (call.args.contains("proxy") && !call.args.at("proxy").is_null()) r.proxy = arg<std::string>(call, "proxy");
  return r;
}

// The match ignores case, so a page-supplied "accept" header suppresses the default Accept.
bool has_header(const HttpRequest& r, const char* name) {
  for (const auto& [n, _] : r.headers)
    if (strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0; }

Json metadata(ResourceTable::Rid rid, const FoundUpdate& u) {
  Json m = Json::object();
  m["rid"] = rid;
  m["currentVersion"] = u.current_version;
  m["version"] = u.release.version_text;
  // Date and notes are null when the manifest has none; rawJson is the manifest as received.
  m["date"] = u.release.pub_date ? Json(*u.release.pub_date) : Json(nullptr);
  m["body"] = u.release.notes ? Json(*u.release.notes) : Json(nullptr);
  m["rawJson"] = u.release.raw;
  return m;
}

// The check itself, off the runtime. Null when there is nothing newer.
Result<Json> check_for_release(const UpdaterSettings& s, HttpRequest base, const std::string& target,
                               bool allow_downgrades, const std::shared_ptr<ResourceTable>& resources) {
  if (!has_header(base, "Accept")) base.headers.emplace_back("Accept", "application/json");
  // The manifest body is capped at what its reader takes.
  base.max_body = kManifestLimits.max_bytes;
  base.body_name = "the release manifest";
  std::optional<Error> remembered;
  std::optional<Release> found;
  // Endpoints are tried in order, and the first manifest that parses for `target` wins.
  for (const auto& endpoint : s.endpoints) {
    HttpRequest request = base;
    request.url = endpoint_address(endpoint, s.current_version, s.os, s.arch);
    auto response = s.http(request, {});
    if (!response.ok()) {
      // A transport error is remembered, and the next endpoint is tried.
      remembered = response.error();
      continue;
    }
    const long status = response.value().status;
    // A non-2xx status is skipped without clearing a remembered error. So a timeout followed by a
    // 404 reports the timeout.
    if (status < 200 || status > 299) continue;
    // 204 ends the check with no update, even if a later endpoint would offer one.
    if (status == 204) return Json(nullptr);
    Result<Json> manifest = read_manifest_json(response.value().body);
    // A body that is not JSON fails the check without asking later endpoints.
    if (!manifest.ok()) return manifest;
    auto release = parse_manifest(manifest.value(), target);
    if (release.ok()) {
      found = std::move(release.value());
      // Success clears any earlier error, so failures on earlier endpoints do not mask the
      // release.
      remembered.reset();
      break;
    }
    remembered = release.error();
  }
  // A remembered error takes precedence over the generic no-release error.
  if (remembered) return Result<Json>::failure(*remembered);
  if (!found) return Result<Json>::failure(kNoReleaseError);

  auto current = parse_version(s.current_version);
  if (!current.ok()) return Result<Json>::failure(current.error());
  const int order = compare_versions(found->version, current.value());
  // Without downgrades, any order at or below zero (the same or an older version) means no update.
  // With downgrades, only an equal version does. For example, current 1.2.0 against 1.2.0-rc.1+x
  // gives null.
  if (allow_downgrades ? order == 0 : order <= 0) return Json(nullptr);

  auto update = std::make_shared<FoundUpdate>(FoundUpdate{std::move(*found), s.current_version});
  // The table owns the FoundUpdate from here on, and its rid is how the page names it in later
  // commands.
  const ResourceTable::Rid rid = resources->add(update);
  return metadata(rid, *update);
}

// Downloads the archive into a file beside the bundle (or in the temporary
// folder when that one is not ours to write) with its events on `channel`,
// then checks it.
Result<VerifiedBytes> download_verified(const UpdaterSettings& s, HttpRequest request, const Release& release,
                                        const Channel& channel, const AppHandle& app) {
  using R = Result<VerifiedBytes>;
  if (!has_header(request, "Accept")) request.headers.emplace_back("Accept", "application/octet-stream");
  request.url = release.url;
  // The body is bounded and not kept in the response; it reaches the file only through the chunk
  // callback.
  request.max_body = kMaxArchiveBytes;
  request.body_name = "the update archive";
  request.keep_body = false;
  std::vector<std::filesystem::path> folders;
  // The bundle's own folder comes first when it can be found, and the temporary folder after it,
  // in the order DownloadFile::create receives them.
  if (auto bundle = find_bundle(s.executable); bundle.ok()) folders.push_back(bundle.value().parent_path());
  folders.push_back(s.temp_dir);
  auto created = DownloadFile::create(folders);
  if (!created.ok()) return R::failure(created.error());
  std::shared_ptr<DownloadFile> file = std::move(created.value());

  bool started = false;
  auto send = [&](const Json& message) {
    // A failed send is only logged, so lost progress never fails the download.
    if (Status s = channel.send(app, message); !s.ok()) log_line("failed to send download progress: " + s.error());
  };
  // The page redraws for every event, and a fast link brings thousands of
  // pieces a second: pieces that follow the last event within the interval
  // are summed into the next one, so the counts stay exact.
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> last_sent;
  std::uint64_t unsent = 0;
  auto send_progress = [&] {
    send(Json{{"event", "Progress"}, {"data", Json{{"chunkLength", unsent}}}});
    unsent = 0;
    last_sent = Clock::now();
  };
  auto response = s.http(request, [&](const HttpResponse& head, std::string_view piece) {
    // Pieces of a non-2xx answer are neither counted nor written, so a failed status sends no
    // events at all.
    if (head.status < 200 || head.status > 299) return Status::success();
    if (!started) {
      started = true;
      Json length = head.content_length ? Json(*head.content_length) : Json(nullptr);
      send(Json{{"event", "Started"}, {"data", Json{{"contentLength", length}}}});
    }
    unsent += piece.size();
    // The first piece always sends, because last_sent is empty. For example, with a 100 ms
    // interval and pieces at 0, 30 and 60 ms, the first is sent at once and the other two are
    // summed into the flush after the transfer.
    if (!last_sent || Clock::now() - *last_sent >= s.progress_interval) send_progress();
    // The append status goes back to the transfer, so a failed write aborts it.
    return file->append(piece);
  });
  if (!response.ok()) return R::failure(response.error());
  const HttpResponse& r = response.value();
  if (r.status < 200 || r.status > 299)
    return R::failure("Download request failed with status: " + std::to_string(r.status) +
                      (r.reason.empty() ? "" : " " + r.reason));
  // This flushes pieces summed since the last event, so the Progress counts add up to the full
  // body.
  if (unsent > 0) send_progress();
  // Finished is sent before the signature check, so a tampered archive still reports Finished
  // before its error.
  send(Json{{"event", "Finished"}});
  auto bytes = file->contents();
  if (!bytes.ok()) return R::failure(bytes.error());
  if (Status v = verify_minisign(bytes.value(), s.pubkey, release.signature); !v.ok()) return R::failure(v.error());
  return VerifiedBytes{file, bytes.value()};
}

Status install_verified(const UpdaterSettings& s, std::string_view bytes) {
  // The bundle is located again at install time from the running executable.
  auto bundle = find_bundle(s.executable);
  if (!bundle.ok()) return Status::failure(bundle.error());
  return install_bundle(bytes,
                        InstallOptions{bundle.value(), s.temp_dir, s.privileged_replace, s.run_privileged, s.move});
}

Channel channel_arg(const Invocation& call, const std::string& key) {
  if (!call.args.contains(key))
    throw CommandError(
        invalid_args_text(call.command, key, "command " + call.command + " missing required key " + key));
  auto channel = Channel::from_arg(call.args.at(key));
  if (!channel.ok()) throw CommandError(invalid_args_text(call.command, key, channel.error()));
  return channel.value();
}

// Refusals that hold before any network work: the configuration and the
// running program's place on disk.
void check_prerequisites(const UpdaterSettings& s) {
  // The checks run in this order: no endpoints, then a non-https endpoint unless insecure
  // transport is allowed, then a program that is not inside a bundle.
  if (s.endpoints.empty()) throw CommandError(kNoEndpointsError);
  if (!s.dangerous_insecure_transport)
    for (const auto& e : s.endpoints)
      if (!is_https(e)) throw CommandError(kInsecureEndpointError);
  if (auto bundle = find_bundle(s.executable); !bundle.ok()) throw CommandError(bundle.error());
}

// Goes on while `keep_going` does and the update named by the call's "rid"
// is still open: the page cancels a download by closing it.
std::function<bool()> while_open(std::function<bool()> keep_going, const std::shared_ptr<ResourceTable>& resources,
                                 const Invocation& call) {
  // The rid is read when the closure is built, so a missing or malformed rid throws on the calling
  // side.
  const auto rid = ResourceTable::Rid(arg<std::uint64_t>(call, "rid"));
  // The table is held weakly, so the closure never keeps it alive, and a destroyed table counts as
  // closed.
  return [keep_going = std::move(keep_going), table = std::weak_ptr<ResourceTable>(resources), rid] {
    auto t = table.lock();
    return keep_going() && t && t->get<FoundUpdate>(rid) != nullptr;
  };
}

void answer(const Responder& responder, const Result<Json>& result) {
  if (result.ok()) responder.resolve(result.value());
  else responder.reject(result.error());
}

}  // namespace

// Both the percent-encoded and the literal placeholder forms are filled. Only the version is
// encoded. For example, "1.0.0+b\x01" becomes "1.0.0%2Bb%01", while os and arch go in as given.
std::string endpoint_address(const std::string& endpoint, const std::string& version, const std::string& os,
                             const std::string& arch) {
  std::string url = endpoint;
  const std::string encoded = percent_encode_version(version);
  replace_all(url, "%7B%7Bcurrent_version%7D%7D", encoded);
  replace_all(url, "%7B%7Btarget%7D%7D", os);
  replace_all(url, "%7B%7Barch%7D%7D", arch);
  replace_all(url, "{{current_version}}", encoded);
  replace_all(url, "{{target}}", os);
  replace_all(url, "{{arch}}", arch);
  return url;
}

// One thread for all of the updater's work, started on first use: checks
// are rare and an install must not race a download.
struct UpdaterService::Worker {
  // The flag is atomic because keep_going reads it from transfers without taking the mutex.
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::unique_ptr<asio::thread_pool> pool;  // guarded by mutex

  void run(Task task) {
    std::lock_guard lock(mutex);
    // After stop, tasks are dropped without running, so their responders never answer.
    if (stopping) return;
    // A single thread means a download and an install never run at the same time.
    if (!pool) pool = std::make_unique<asio::thread_pool>(1);
    asio::post(*pool, std::move(task));
  }
  // The pool is taken under the lock but stopped and joined outside it. Calls to run during the
  // join therefore see stopping and return instead of waiting, and a second stop finds no pool.
  void stop() {
    std::unique_ptr<asio::thread_pool> ending;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      ending.swap(pool);
    }
    if (!ending) return;
    ending->stop();  // what has not begun never will
    ending->join();  // what has begun ends: transfers abort, an install completes
  }
};

UpdaterService::UpdaterService(UpdaterSettings settings) : worker_(std::make_shared<Worker>()) {
  if (!settings.run_blocking)
    settings.run_blocking = [worker = std::weak_ptr<Worker>(worker_)](Task task) {
      if (auto w = worker.lock()) w->run(std::move(task));
    };
  settings_ = std::make_shared<const UpdaterSettings>(std::move(settings));
}

// Destruction stops the worker like on_exit does, and calling both is harmless because stop is
// idempotent.
UpdaterService::~UpdaterService() { worker_->stop(); }

void UpdaterService::on_exit() { worker_->stop(); }

void UpdaterService::register_commands(CommandTable& table) {
  auto s = settings_;
  // keep_going turns false once stop has begun or the worker is gone.
  auto keep_going = [worker = std::weak_ptr<Worker>(worker_)] {
    auto w = worker.lock();
    return w && !w->stopping;
  };
  table.add_async(plugin_key("updater", "check"), [s, keep_going](const Invocation& call, const Responder& responder) {
    // Prerequisites and arguments are checked here, before queuing, so their errors come back
    // without network work.
    check_prerequisites(*s);
    HttpRequest base = request_options(call, *s, keep_going);
    std::string target = s->os + "-" + s->arch;
    if (call.args.contains("target") && !call.args.at("target").is_null()) target = arg<std::string>(call, "target");
    // Downgrades are allowed only when the argument is present and true.
    const bool downgrades = call.args.contains("allowDowngrades") && !call.args.at("allowDowngrades").is_null() &&
                            arg<bool>(call, "allowDowngrades");
    auto resources = managed<ResourceTable>(call, "resources");
    s->run_blocking([s, base, target, downgrades, resources, responder] {
      answer(responder, check_for_release(*s, base, target, downgrades, resources));
    });
  });

  table.add_async(plugin_key("updater", "download"),
                  [s, keep_going](const Invocation& call, const Responder& responder) {
                    // The rid must name a FoundUpdate. The task holds its own reference, so
                    // closing the rid cancels the transfer through while_open rather than freeing
                    // the release.
                    auto update = resource_arg<FoundUpdate>(call, "rid");
                    const Channel channel = channel_arg(call, "onEvent");
                    auto resources = managed<ResourceTable>(call, "resources");
                    HttpRequest request = request_options(call, *s, while_open(keep_going, resources, call));
                    s->run_blocking([s, update, channel, request, resources, responder, app = call.app] {
                      auto bytes = download_verified(*s, request, update->release, channel, app);
                      if (!bytes.ok()) return responder.reject(bytes.error());
                      // The reply is a new rid for the VerifiedBytes, which keeps the downloaded
                      // file until that rid is closed.
                      responder.resolve(resources->add(std::make_shared<VerifiedBytes>(std::move(bytes.value()))));
                    });
                  });

  table.add_async(plugin_key("updater", "install"), [s](const Invocation& call, const Responder& responder) {
    (void)resource_arg<FoundUpdate>(call, "updateRid");
    // bytesRid must name a VerifiedBytes, so passing an update's rid here is refused.
    auto bytes = resource_arg<VerifiedBytes>(call, "bytesRid");
    s->run_blocking([s, bytes, responder] {
      Status installed = install_verified(*s, bytes->bytes);
      answer(responder, installed.ok() ? Result<Json>(Json(nullptr)) : Result<Json>::failure(installed));
    });
  });

  table.add_async(plugin_key("updater", "download_and_install"), [s, keep_going](const Invocation& call,
                                                                                 const Responder& responder) {
    auto update = resource_arg<FoundUpdate>(call, "rid");
    const Channel channel = channel_arg(call, "onEvent");
    auto resources = managed<ResourceTable>(call, "resources");
    HttpRequest request = request_options(call, *s, while_open(keep_going, resources, call));
    // The VerifiedBytes is never stored, so its file goes when this task ends.
    s->run_blocking([s, update, channel, request, responder, app = call.app] {
      auto bytes = download_verified(*s, request, update->release, channel, app);
      if (!bytes.ok()) return responder.reject(bytes.error());
      Status installed = install_verified(*s, bytes.value().bytes);
      answer(responder, installed.ok() ? Result<Json>(Json(nullptr)) : Result<Json>::failure(installed));
    });
  });
}

}  // namespace nivo::shell::updater
