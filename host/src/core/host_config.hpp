// The configuration compiled into the host: product, window, page origin and
// the set of host operations the interface may call.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets.hpp"
#include "product.hpp"
#include "result.hpp"

namespace murmurel {

struct Size {
  int width;
  int height;
};

struct MainWindowOptions {
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "Murmurel";
  Size initial_size{1180, 760};
  Size minimum_size{860, 520};
  bool centred = false;
  bool resizable = true;
  bool decorations_overlay = true;  // the page fills the window, title strip included
};

struct HostConfig {
  std::string_view product_name = product::kName;
  std::string_view version = product::kVersion;
  // Names the application to the system and selects the web view's data store;
  // the launcher and the icons are named after it too.
  std::string_view identifier = product::kIdentifier;
  std::string_view scheme = "murmurel";
  std::string_view scheme_host = "localhost";
  std::string_view dev_server_url = "http://127.0.0.1:5180/";
  bool use_dev_server = false;
  MainWindowOptions main_window;
  std::span<const unsigned char> window_icon_rgba;  // 32 x 32, rows top to bottom
  int window_icon_size = 32;

  // The origin of the asset scheme, with the closing "/".
  std::string asset_origin() const;
  // The origin of the host's own pages, with the closing "/".
  std::string page_origin() const;
  // The address the main window loads first.
  std::string start_url() const;
  // True for a page served from the asset table (or the dev server in a dev build).
  bool is_own_page(std::string_view uri) const;
  // The web view's match pattern for the own pages, which start-up scripts are
  // limited to. Such patterns carry no port, so the dev server's page also
  // needs is_own_page.
  std::string own_page_pattern() const;
};

// Host operations callable by the interface, besides the host's own commands.
class PermissionGrant {
 public:
  static PermissionGrant defaults();
  bool allows(std::string_view operation) const;
  const std::vector<std::string>& operations() const { return operations_; }

 private:
  std::vector<std::string> operations_;
};

struct StartupParts {
  HostConfig config;
  AssetTable assets;
  PermissionGrant grant;
};

// Builds configuration, asset table and grant from what is compiled in.
Result<StartupParts> build_startup_parts(bool use_dev_server);

// The app icon drawn at build time (host/tools/icons/make_icons.cpp).
std::span<const unsigned char> compiled_window_icon();

}  // namespace murmurel
