/*
 * Answers the page's requests on the custom URI scheme from memory, without touching the disk.
 * Registration gives WebKit a heap-allocated record, which comes back to the request callback as
 * its data. The callback hands a POST to the bridge's call path over to the call handler and looks
 * up everything else in the asset table. Whoever ends up with a request must finish it through one
 * of the two finishing functions, one for a whole body and one for an error.
 */
#include "asset_scheme.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/gobject_ptr.hpp"
#include "core/bridge.hpp"

namespace murmurel::platform {
namespace {

using glib::GBytesPtr;
using glib::GErrorPtr;
using glib::GObjectPtr;

struct Served {
  const HostConfig& config;
  const AssetTable& assets;
  CallRequestHandler on_call;
};

// Strings handed to WebKit as response bodies: the GBytes owns the string.
GBytesPtr bytes_from(std::string data) {
  // The string moves to the heap before its address is read, since a short string keeps its bytes
  // inside the object and a later move would change the address. Pointer and size are read before
  // release(), as the order in which arguments are evaluated is not fixed.
  auto owned = std::make_unique<std::string>(std::move(data));
  const auto* text = owned->data();
  const auto size = owned->size();
  return GBytesPtr(g_bytes_new_with_free_func(
      text, size, [](gpointer string) { delete static_cast<std::string*>(string); },
      owned.release()));
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  const std::string origin = served->config.asset_origin();
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // The path must match exactly, and other methods on it, such as a GET, fall through to the asset
  // table.
  if (uri.starts_with(origin) && path != nullptr && Bridge::kCallPath == path &&
      method != nullptr && std::string_view(method) == "POST") {
    // The request is still open on return here.
    served->on_call(request);
    return;
  }
  // A URI outside the origin or a null path becomes a failed result too, so it leaves by the same
  // not-found exit as an unknown asset.
  Result<ServedAsset> asset = uri.starts_with(origin) && path != nullptr
                                  ? served->assets.serve(path)
                                  : Result<ServedAsset>(fail("asset not found: " + uri));
  if (!asset) {
    fail_request(request, G_IO_ERROR_NOT_FOUND, asset.error());
    return;
  }
  answer_request(request, std::move(asset->bytes), std::string(asset->media_type));
}

}  // namespace

void answer_request(WebKitURISchemeRequest* request, std::string body,
                    const std::string& media_type) {
  // Taken before the move below, after which the body no longer holds the text.
  const auto size = static_cast<gint64>(body.size());
  const GBytesPtr bytes = bytes_from(std::move(body));
  // The stream keeps its own reference to the bytes, and the response one to the stream, so the
  // local owners may go at return.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
  // Also as a header, so that the page's own requests can read it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", media_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& why) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, why.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void register_asset_scheme(WebKitWebContext* context, const HostConfig& config,
                           const AssetTable& assets, CallRequestHandler on_call) {
  const std::string scheme(config.scheme);
  // The record must outlive this call, so the context owns it and deletes it through the last
  // argument.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), &serve, new Served{config, assets, on_call},
      [](gpointer served) { delete static_cast<Served*>(served); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace murmurel::platform
