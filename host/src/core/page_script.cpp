// The start-up scripts injected into the host's own pages before their code.
#include "bridge.hpp"
#include "page_scripts.hpp"
#include "storage_guard.hpp"

namespace murmurel {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string Bridge::page_script() const {
  std::string script(page::kBridgeScript);
  replace_all(script, "@HANDLER@", kMessageHandler);
  replace_all(script, "@KEY@", key_.text());
  // Only a page of the asset origin may post to it; a page from elsewhere
  // (the development server) sends every call through the message channel.
  std::string call_url;
  if (config_.page_origin() == config_.asset_origin()) {
    call_url = config_.asset_origin();
    call_url.pop_back();
    call_url += kCallPath;
  }
  replace_all(script, "@CALL_URL@", call_url);
  return script;
}

std::string storage_page_script(const StorageReport& report) {
  std::string script(page::kStorageReportScript);
  replace_all(script, "/* @REPORT@ */ null", report.to_json());
  return script;
}

std::string storage_update_script(const StorageReport& report) {
  return "window.__murmurelStorageReport && window.__murmurelStorageReport(" + report.to_json() +
         ");";
}

}  // namespace murmurel
