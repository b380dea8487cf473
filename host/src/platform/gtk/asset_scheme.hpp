// The custom URI scheme the host's own pages are served from: the compiled-in
// interface files, and nothing else.
#pragma once

#include <webkit2/webkit2.h>

#include "core/assets.hpp"
#include "core/host_config.hpp"

namespace murmurel::platform {

// Registers the configured scheme on `context` as secure and CORS-enabled,
// answering from `assets` the requests under the configured origin. `config`
// and `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const HostConfig& config,
                           const AssetTable& assets);

}  // namespace murmurel::platform
