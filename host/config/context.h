#pragma once
// Everything the program knows before it runs, built into the executable.
#include <span>
#include <string>
#include <vector>

#include "page_files.h"
#include "permissions.h"
#include "shell/platform/tray.h"
#include "window_config.h"

namespace nivo::config {

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // release manifest addresses
  std::string pubkey;                  // Base64 of the minisign public-key file
  std::string windows_install_mode = "passive";
  std::string ca_file;  // empty: the system's certificate store
};

// The update source alone; the updater reads it before the context exists.
UpdaterConfig builtin_updater_config();

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  shell::WindowConfig main_window;
  std::vector<std::string> icon_files;
  shell::RgbaImage default_window_icon;
  std::span<const PageFile> page_files;
  PermissionTable permissions;
  UpdaterConfig updater;
};

// Builds the context. Called once at start-up on its own thread.
Context generate_context();

}  // namespace nivo::config
