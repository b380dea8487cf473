// The custom URI scheme the host's own pages are served from: the compiled-in
// interface files, and the bridge's calls that carry a long text.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "core/assets.hpp"
#include "core/host_config.hpp"

namespace murmurel::platform {

// Takes a page's POST to the bridge's call path; finishing the request is its job.
using CallRequestHandler = void (*)(WebKitURISchemeRequest* request);

// Finishes a request of the scheme with `body` as its whole response.
void answer_request(WebKitURISchemeRequest* request, std::string body,
                    const std::string& media_type);
// Finishes a request of the scheme as failed, with `why`.
void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& why);

// Registers the configured scheme on `context` as secure and CORS-enabled,
// answering from `assets` the requests under the configured origin and
// handing a POST to the bridge's call path to `on_call`. `config` and
// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const HostConfig& config,
                           const AssetTable& assets, CallRequestHandler on_call);

}  // namespace murmurel::platform
