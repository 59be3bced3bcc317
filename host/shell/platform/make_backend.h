#pragma once
// How the program gets its desktop back end without naming one: the build
// links exactly one back end (shell/gtk on Linux), and that back end defines
// make_backend.
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

namespace nivo::shell {

struct BackendOptions {
  bool automation = false;        // accept WebDriver sessions
  std::vector<std::string> argv;  // the program's arguments, for restart
};

// On the thread that will run the desktop's loop: it becomes the main thread.
std::unique_ptr<Backend> make_backend(BackendOptions options);

}  // namespace nivo::shell
