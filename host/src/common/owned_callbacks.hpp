// C++ callables handed to GIO's asynchronous calls, with one owner at every
// moment.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace murmurel::glib {

// GIO runs a GAsyncReadyCallback exactly once, also when the call fails or is
// cancelled, so the call owns the callable from the start until its callback
// takes it back with adopt_async().
template <typename Callable>
gpointer release_to_async(Callable callable) {
  return new Callable(std::move(callable));
}

template <typename Callable>
std::unique_ptr<Callable> adopt_async(gpointer data) {
  return std::unique_ptr<Callable>(static_cast<Callable*>(data));
}

}  // namespace murmurel::glib
