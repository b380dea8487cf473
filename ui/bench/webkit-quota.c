// Finds how large a value WebKitGTK's localStorage accepts under the workspace
// key, for text that is all Latin-1 and for text holding one character beyond
// it (an emoji, as the seed workspace has), in an ephemeral web context; and
// for Latin-1 text held as a 16-bit string (as text read back from storage
// is), before and after the UTF-8 round trip that the store uses to make it
// 8-bit again.
//
//   gcc ui/bench/webkit-quota.c -o /tmp/webkit-quota $(pkg-config --cflags --libs webkit2gtk-4.1)
//   xvfb-run -a /tmp/webkit-quota
#include "webkit_probe.h"

static const char *PAGE =
    "<!doctype html><script>"
    "const KEY = 'murmurel.state.v4';"
    "function largest(tail, make = (n) => 'a'.repeat(n)) {"
    "  let lo = 0, hi = 16 * 1024 * 1024;"
    "  while (hi - lo > 1) { const mid = (lo + hi) >> 1; if (fitsText(make(mid) + tail)) lo = mid; "
    "else hi = mid; }"
    "  return lo + tail.length;"
    "}"
    "function fitsText(text) {"
    "  try { localStorage.clear(); localStorage.setItem(KEY, text); return true; }"
    "  catch (e) { return false; } finally { localStorage.clear(); }"
    "}"
    // A rope with one wide character, read once so that it is flattened into
    // a 16-bit buffer, then sliced past that character: Latin-1 text in 16 bits.
    "function wide(n) { const r = '\\u0100' + 'a'.repeat(n); r.charCodeAt(1); return r.slice(1); }"
    "function narrowed(text) { return new TextDecoder().decode(new TextEncoder().encode(text)); }"
    "setTimeout(() => {"
    "  document.title = 'latin1=' + largest('') + ' with-emoji=' + largest('\\ud83d\\udc4d')"
    "    + ' latin1-in-16-bits=' + largest('', wide) + ' latin1-in-16-bits-narrowed=' + "
    "largest('', (n) => narrowed(wide(n)))"
    "    + ' key=' + KEY.length;"
    "}, 0);"
    "</script>";

int main(int argc, char **argv) {
  return run_probe(argc, argv, PAGE, "localStorage value limit (characters)");
}
