// Checks that WebKitGTK keeps text joined or concatenated from 8-bit pieces
// in 8 bits, as the store's assembled entry text needs: 4,000,000 characters
// of Latin-1 text fit in localStorage only as an 8-bit string (a 16-bit one
// is charged two bytes per character against 5 MiB). The pieces are sliced
// from a 16-bit string, so joined as they are they stay 16-bit ("refused");
// after the UTF-8 round trip each is 8-bit, and so is their join, a rope of
// them, and a rope of joined runs ("fits").
//
//   gcc ui/bench/webkit-joined-text.c -o /tmp/webkit-joined-text $(pkg-config --cflags --libs
//   webkit2gtk-4.1) xvfb-run -a /tmp/webkit-joined-text
#include "webkit_probe.h"

static const char *PAGE =
    "<!doctype html><script>"
    "const KEY = 'murmurel.state.v4';"
    "function fits(text) {"
    "  try { localStorage.clear(); localStorage.setItem(KEY, text); return 'fits'; }"
    "  catch (e) { return 'refused'; } finally { localStorage.clear(); }"
    "}"
    "function wide(n) { const r = '\\u0100' + 'a'.repeat(n); r.charCodeAt(1); return r.slice(1); }"
    "function narrowed(text) { return new TextDecoder().decode(new TextEncoder().encode(text)); }"
    "const N = 4000000, P = 1000; const control = wide(N);"
    "function pieces(narrow) { const a = []; for (let i = 0; i < N / P; i++) { const s = "
    "control.slice(i * P, i * P + P - 1); a.push(narrow ? narrowed(s) : s); } return a; }"
    "function rope(parts) { let t = '{'; for (let i = 0; i < parts.length; i++) t = t + (i ? ',' : "
    "'') + parts[i]; return t + '}'; }"
    "setTimeout(() => {"
    "  const p = pieces(true); const raw = pieces(false);"
    "  const runs = []; for (let i = 0; i < p.length; i += 256) runs.push(p.slice(i, i + "
    "256).join(','));"
    "  document.title = 'wide16=' + fits(control) + ' len=' + control.length + ' raw-joined=' + "
    "fits(raw.join(',')) + ' raw-rope=' + fits(rope(raw)) + ' narrowed=' + fits(narrowed(control))"
    "    + ' joined=' + fits('[' + p.join(',') + ']') + ' rope=' + fits(rope(p))"
    "    + ' rope-of-joined-runs=' + fits(rope(runs)) + ' template=' + fits(`[${p.join(',')}]`);"
    "}, 0);"
    "</script>";

int main(int argc, char **argv) {
  return run_probe(argc, argv, PAGE, "4,000,000 Latin-1 characters in localStorage");
}
