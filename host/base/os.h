#pragma once
// What the program asks of the operating system beyond the C++ library, in
// one place: one source file per system defines it (os_linux.cpp here).
// Nothing above this file names a system call or a system folder rule.
#include <filesystem>
#include <functional>
#include <string_view>

namespace nivo::os {

// Names the calling thread as the system's tools show it (cut to what they keep).
void name_this_thread(std::string_view name);

// Asks the kernel not to delay the calling thread's timers to batch its
// wake-ups; a no-op where the system has no such knob.
void keep_timers_exact_on_this_thread();

// The running program's own file, as it was when first asked: once an
// update replaces the installed file, the system's answer names a deleted
// one. Empty when the system cannot tell.
const std::filesystem::path& executable_path();

using Environment = std::function<const char*(const char* name)>;

// The per-user folder under which programs keep their own data: on Linux
// $XDG_DATA_HOME, or ~/.local/share when that is unset, empty or relative
// (the XDG rule); on macOS ~/Library/Application Support. Empty when the
// environment gives no absolute home.
std::filesystem::path user_data_home(const Environment& env);

// The desktop's name for its own modifier key in a chord's text ("Super"
// on Linux, "⌘" on macOS).
std::string_view system_modifier_name();

}  // namespace nivo::os
