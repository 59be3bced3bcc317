#pragma once
// The contracts every desktop back end keeps, written once over Backend and
// Platform and run on each back end through a driver: the part a user or
// the desktop plays (a close button, a page, a panel), which the platform
// interfaces do not offer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/platform/backend.h"

namespace nivo::shell::testing {

// What the page of a window got back for one call: the value, or the error.
struct PageAnswer {
  bool ok = false;
  std::string json;  // the value (ok) or the error, as JSON text
};
using PageAnswered = std::function<void(PageAnswer)>;

class BackendDriver {
 public:
  virtual ~BackendDriver() = default;

  // A new back end, on the calling thread, which becomes its main thread.
  virtual std::unique_ptr<Backend> make_backend() = 0;

  // Main thread, inside the run loop: lets the loop work until `done` holds
  // or `limit` has passed; false on time-out.
  virtual bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;

  // Asks to close window `label` as its close button does.
  virtual void request_close(Backend& backend, const std::string& label) = 0;

  // Whether the page of window `label` has loaded and can call the host.
  virtual bool page_ready(Backend& backend, const std::string& label) = 0;
  // Calls `command` from the page of window `label`, from the program's own
  // origin, as the page's bridge does; `answered` runs on the main thread.
  virtual void call_from_page(Backend& backend, const std::string& label, const std::string& command,
                              const std::string& args_json, PageAnswered answered) = 0;
  // The same from a document of another origin. False when the back end
  // cannot be brought to show one.
  virtual bool call_from_foreign_origin(Backend& backend, const std::string& label, const std::string& command,
                                        PageAnswered answered) = 0;
  // The events the page of window `label` has received so far, as
  // "name payload" lines; empty when it could not be read.
  virtual std::optional<std::vector<std::string>> page_events(Backend& backend, const std::string& label) = 0;
  // Loads the page of window `label` again.
  virtual void reload_page(Backend& backend, const std::string& label) = 0;

  // The text beside the newest tray icon as the desktop's panel reads it;
  // empty when it cannot be read.
  virtual std::optional<std::string> tray_title(Backend& backend) = 0;
  // Clicks the newest tray icon as the desktop's panel does with the primary
  // button. False when no test can.
  virtual bool click_tray(Backend& backend) = 0;

  // Puts a notification server the test can read on the session, if the
  // back end needs one. False when none can be had.
  virtual bool start_notification_server() = 0;
  // The summaries of the notifications the desktop has received so far.
  virtual std::vector<std::string> notification_summaries() = 0;
  // Clicks the newest notification as its user would. False when no test can.
  virtual bool click_newest_notification() = 0;

  // What another process of the program gets from its SessionInstance:
  // claiming `app_id` ("claimed", "refused", or "error: ...") or sending it
  // an Activate request ("sent" or "error: ..."). Runs on the main thread
  // and keeps the loop working until the answer is in.
  virtual std::string claim_elsewhere(const std::string& app_id) = 0;
  virtual std::string send_from_elsewhere(const std::string& app_id) = 0;
};

using DriverFactory = std::function<std::unique_ptr<BackendDriver>()>;

struct NamedDriver {
  std::string name;
  DriverFactory make;
};

inline void PrintTo(const NamedDriver& driver, std::ostream* os) { *os << driver.name; }
inline std::string driver_name(const ::testing::TestParamInfo<NamedDriver>& info) { return info.param.name; }

// The suite; instantiate it with each back end's driver:
//   INSTANTIATE_TEST_SUITE_P(Gtk, BackendConformance, ::testing::Values(NamedDriver{...}), driver_name);
class BackendConformance : public ::testing::TestWithParam<NamedDriver> {};

// The page every run loads: it records the events it receives, so a driver
// can read them back through `window.__conformanceEvents`.
std::string conformance_page();

}  // namespace nivo::shell::testing
