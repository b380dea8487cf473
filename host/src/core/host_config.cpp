/*
 * Derives the addresses of the host's own pages from the configuration, answers whether an address
 * or an operation is accepted, and assembles what start-up needs. use_dev_server picks between the
 * asset scheme and the development server, and page_origin carries that choice into is_own_page
 * and own_page_pattern. build_startup_parts builds the asset table first, then checks the icon,
 * and returns a failure instead of a partly filled StartupParts.
 */
#include "host_config.hpp"

#include <algorithm>

namespace murmurel {

std::string HostConfig::asset_origin() const {
  return std::string(scheme) + "://" + std::string(scheme_host) + "/";
}

std::string HostConfig::page_origin() const {
  if (use_dev_server) return std::string(dev_server_url);
  return asset_origin();
}

std::string HostConfig::start_url() const {
  if (use_dev_server) return std::string(dev_server_url);
  return page_origin() + std::string(main_window.page);
}

bool HostConfig::is_own_page(std::string_view uri) const {
  // The origin's closing "/" is part of the prefix, so a host whose name merely begins with the
  // same letters does not match.
  return uri.starts_with(page_origin());
}

std::string HostConfig::own_page_pattern() const {
  std::string origin = page_origin();
  // For the development server's address the search starts at 7, past the scheme's colon, finds
  // the port's colon at 16 and the slash at 21, and erases the 5 characters ":5180".
  const auto host_start = origin.find("://") + 3;
  const auto port = origin.find(':', host_start);
  if (port != std::string::npos) origin.erase(port, origin.find('/', port) - port);
  return origin + "*";
}

PermissionGrant PermissionGrant::defaults() {
  PermissionGrant grant;
  // The shell's default read-only set (application, events, menus, paths,
  // images, tray, resources, web-view and window properties) plus
  // toggle-maximise, window dragging and the save dialog. The open dialog and
  // the message boxes of the dialog service are deliberately absent.
  grant.operations_ = {
      "plugin:app|version",
      "plugin:app|name",
      "plugin:app|identifier",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:menu|new",
      "plugin:menu|items",
      "plugin:menu|get",
      "plugin:path|resolve_directory",
      "plugin:path|resolve",
      "plugin:path|normalize",
      "plugin:path|join",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|basename",
      "plugin:path|is_absolute",
      "plugin:image|new",
      "plugin:image|from_bytes",
      "plugin:image|size",
      "plugin:image|rgba",
      "plugin:tray|get_by_id",
      "plugin:resources|close",
      "plugin:webview|get_all_webviews",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:window|get_all_windows",
      "plugin:window|scale_factor",
      "plugin:window|inner_position",
      "plugin:window|outer_position",
      "plugin:window|inner_size",
      "plugin:window|outer_size",
      "plugin:window|is_fullscreen",
      "plugin:window|is_minimized",
      "plugin:window|is_maximized",
      "plugin:window|is_focused",
      "plugin:window|is_decorated",
      "plugin:window|is_resizable",
      "plugin:window|is_maximizable",
      "plugin:window|is_minimizable",
      "plugin:window|is_closable",
      "plugin:window|is_visible",
      "plugin:window|title",
      "plugin:window|theme",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|start_dragging",
      "plugin:dialog|save",
  };
  return grant;
}

bool PermissionGrant::allows(std::string_view operation) const {
  // The whole name must match, letter case included; there are no wildcards, so a name missing
  // from the list is refused.
  return std::find(operations_.begin(), operations_.end(), operation) != operations_.end();
}

Result<StartupParts> build_startup_parts(bool use_dev_server) {
  Result<AssetTable> assets = AssetTable::build(compiled_assets());
  if (!assets) return fail(assets.error());
  HostConfig config;
  config.use_dev_server = use_dev_server;
  config.window_icon_rgba = compiled_window_icon();
  // Four bytes a pixel: 32 x 32 x 4 = 4096 bytes. The check keeps window_icon_size and the pixels
  // in step when either changes.
  const auto icon_bytes = static_cast<std::size_t>(config.window_icon_size) *
                          static_cast<std::size_t>(config.window_icon_size) * 4;
  if (config.window_icon_rgba.size() != icon_bytes)
    return fail("the window icon has the wrong size");
  // The icon in config is a span, so the copy made here still points at the same pixels; the asset
  // table is moved.
  return StartupParts{config, std::move(assets).value(), PermissionGrant::defaults()};
}

}  // namespace murmurel
