// The real host in a real window: start-up, the compiled-in interface, the
// bridge from the page, the native save dialog, persistence across restarts
// and the window's size limits. Runs under a display (scripts/test uses Xvfb).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "../file_text.hpp"
#include "core/window_layout.hpp"
#include "host_process.hpp"
#include "window_actions.hpp"
#include "workspace_entry.hpp"

namespace murmurel::e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::slurp;

// Runs the real program once per test and checks it from three sides: what it answers, what its
// page reports and what ends up on disk or on the screen. Each test gets an empty temporary home;
// JSON operations go to the process through call, scripts run in the page through eval, and real
// pointer and key input comes from the window helpers. A test that acts on the page first waits
// for the interface, because the bridge and the elements exist only from then on. Where a script
// stays pending while the test works a native dialog, send starts it and wait_reply collects the
// answer afterwards. The last tests start their own processes, since they need a window manager or
// several runs on one folder.
class HostTest : public ::testing::Test {
 protected:
  // Waits for the host's own ready event, so that a test body never talks to a process that is
  // still starting. The page may still be loading at that point, which is why the tests wait again
  // for the interface or the loaded event.
  void SetUp() override {
    host_ = std::make_unique<HostProcess>(home_.path());
    host_->wait_event("ready", 60s);
  }
  // The log is printed before the host is reset, while the home folder still exists, and only for
  // a failed test. What the host writes during its shutdown is therefore not in the printed text.
  void TearDown() override {
    if (HasFailure()) std::cerr << "host log:\n" << slurp(home_.path() / "host.log") << "\n";
    host_.reset();
  }

  // Declared before the host: members are destroyed in reverse order, so the folder outlives the
  // process that works in it.
  TempDir home_;
  std::unique_ptr<HostProcess> host_;
};

TEST_F(HostTest, ServesTheCompiledInInterfaceWithItsModulesRunning) {
  host_->wait_for_interface();
  // The key literal is spliced in between two raw strings and so has to be a complete JavaScript
  // literal, quotes included. The home is new, so a stored value can only have been written during
  // this run, which shows that the page's modules have executed.
  const Json page = host_->eval(R"JS(
    return {
      href: location.href,
      title: document.title,
      stored: localStorage.getItem()JS" +
                                kKeyLiteral + R"JS() !== null,
      bridge: typeof window.murmurelHost?.invoke,
      sheets: document.styleSheets.length,
      background: getComputedStyle(document.body).backgroundColor,
    };
  )JS");
  EXPECT_EQ(page["href"], "murmurel://localhost/index.html");
  EXPECT_EQ(page["title"], "Murmurel");
  EXPECT_EQ(page["stored"], true);
  // The optional chaining in the script turns a missing bridge into "undefined", so it fails here
  // as a plain mismatch instead of as an exception in the page.
  EXPECT_EQ(page["bridge"], "function");
  EXPECT_GE(page["sheets"].get<int>(), 1);
  // Computed colours come back in rgb() form whatever notation the style sheet uses; 63, 14, 64 is
  // #3f0e40.
  EXPECT_EQ(page["background"], "rgb(63, 14, 64)") << "the style sheet's aubergine page";
}

// WebKitGTK has no system-ui: the page is set in the font GTK names instead of
// the style sheet's own list, every family of which it would have to miss.
TEST_F(HostTest, TheInterfaceIsSetInTheDesktopsOwnFont) {
  host_->wait_for_interface();
  const Json fonts = host_->eval(R"JS(
    return {
      desktop: getComputedStyle(document.documentElement).getPropertyValue("--desktop-font").trim(),
      body: getComputedStyle(document.body).fontFamily,
    };
  )JS");
  const std::string desktop = fonts["desktop"];
  EXPECT_NE(desktop, "");
  // The list has to end in a generic family, so that text still has a font when the named one
  // lacks a glyph or is not installed.
  EXPECT_TRUE(desktop.ends_with("sans-serif") || desktop.ends_with("serif") ||
              desktop.ends_with("monospace"))
      << desktop;
  EXPECT_EQ(fonts["body"].get<std::string>().find("system-ui"), std::string::npos) << fonts["body"];
}

TEST_F(HostTest, AssetsArriveWithTheirMediaTypesAndUnknownPathsFail) {
  host_->wait_for_interface();
  // The addresses are taken from the page itself, because the built names change with their
  // content. The pattern replaces a dash, eight characters and the extension at the end, so
  // "/assets/react-dom-AbCd1234.js" is recorded as "/assets/react-dom-*.js", while "/index.html"
  // has no dash and keeps its name.
  const Json types = host_->eval(R"JS(
    const urls = ["/index.html", "/murmurel.svg",
      ...[...document.querySelectorAll("script[src], link[rel=stylesheet], link[rel=modulepreload]")]
        .map((element) => element.getAttribute("src") ?? element.getAttribute("href"))];
    const out = {};
    for (const url of urls) {
      const response = await fetch(url);
      // Drop the 8-character content hash from the build's file names.
      out[url.replace(/-.{8}(\.\w+)$/, "-*$1")] = [response.status, response.headers.get("content-type")];
    }
    out.missing = await fetch("/nothing-here.js").then((response) => response.status, () => "failed");
    out.csp = document.querySelector("meta[http-equiv]") === null;
    out.documentType = document.contentType;
    out.icon = await new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
      image.onerror = () => resolve("failed");
      image.src = "/murmurel.svg";
    });
    return out;
  )JS");
  EXPECT_EQ(types["/index.html"], Json::array({200, "text/html"}));
  EXPECT_EQ(types["/murmurel.svg"], Json::array({200, "image/svg+xml"}));
  EXPECT_EQ(types["/assets/index-*.js"], Json::array({200, "text/javascript"}));
  EXPECT_EQ(types["/assets/react-*.js"], Json::array({200, "text/javascript"}));
  EXPECT_EQ(types["/assets/react-dom-*.js"], Json::array({200, "text/javascript"}));
  EXPECT_EQ(types["/assets/style-*.css"], Json::array({200, "text/css"}));
  // An unknown path makes fetch itself reject. A served error page would resolve instead and leave
  // its status number here.
  EXPECT_EQ(types["missing"], "failed");
  EXPECT_EQ(types["csp"], true);
  EXPECT_EQ(types["documentType"], "text/html");
  // A correct media type alone does not prove that the picture can be decoded; the natural size is
  // known only after the web view has read the SVG.
  EXPECT_EQ(types["icon"], Json::array({64, 64}));
}

TEST_F(HostTest, PageCallOfWriteFileWritesTheFile) {
  host_->wait_for_interface();
  const fs::path target = home_.path() / "export.json";
  // Holds a two-byte and a four-byte UTF-8 character. The second is a surrogate pair in the page's
  // UTF-16 strings, so the comparison of bytes below also covers the conversion between the two
  // encodings.
  const std::string contents =
      "{\n  \"app\": \"murmurel\",\n  \"name\": \"Caf\xc3\xa9 \xf0\x9f\x93\x88\"\n}";
  const Json answer =
      host_->eval("return await window.murmurelHost.invoke(\"write_file\", {path: " +
                  js_string(target.string()) + ", contents: " + js_string(contents) + "});");
  EXPECT_TRUE(answer.is_null());
  EXPECT_EQ(slurp(target), contents);

  // The parent folder does not exist, and the call has to reject instead of creating it. The catch
  // returns the rejection as an ordinary value; "resolved" would show that the failure had been
  // swallowed. The rejection is a bare string, as an Error object would not compare equal to the
  // text.
  const Json failure =
      host_->eval("try { await window.murmurelHost.invoke(\"write_file\", {path: " +
                  js_string((home_.path() / "missing" / "x.json").string()) +
                  ", contents: \"\"}); return \"resolved\"; } catch (error) { return error; }");
  EXPECT_EQ(failure, "No such file or directory (os error 2)");
}

// A long text travels apart from the call's JSON; around the length where it
// starts to, and far beyond, it arrives byte for byte, and the key and the
// well-formedness checks still hold.
TEST_F(HostTest, LongTextsArriveWholeAndTheChecksStillHold) {
  host_->wait_for_interface();
  // 11 UTF-16 units, 18 bytes of UTF-8.
  const std::string unit = "Caf\xc3\xa9 \xe2\x80\x94 \"x\"\n\xf0\x9f\x93\x88";
  for (const int units : {65535 / 11, 65536 / 11 + 1, 1'000'000}) {
    const fs::path target = home_.path() / ("long-" + std::to_string(units) + ".json");
    // The page builds the text with repeat, so the script stays short and the long text makes only
    // the trip from the page to the host. In the last round that is 1,000,000 times 18 bytes, a
    // file of 18,000,000 bytes, for which the call gets a longer time limit.
    const Json answer =
        host_->eval("return await window.murmurelHost.invoke(\"write_file\", {path: " +
                        js_string(target.string()) + ", contents: " + js_string(unit) + ".repeat(" +
                        std::to_string(units) + ")});",
                    120s);
    EXPECT_TRUE(answer.is_null()) << units;
    std::string expected;
    for (int i = 0; i < units; ++i) expected += unit;
    // Compared inside EXPECT_TRUE so that a mismatch prints the count and not megabytes of text.
    EXPECT_TRUE(slurp(target) == expected) << units << " units: the file differs";
  }

  const fs::path refused = home_.path() / "refused.json";
  // Two calls that must be refused, both aimed at the same path. The first goes through the bridge
  // with a text of 70,001 units whose last one is a lone surrogate, which has no UTF-8 form. The
  // second bypasses the bridge: the call's description travels percent-encoded in a header, the
  // text is the request body, and the key is made up. Both outcomes are turned into values, so the
  // script itself succeeds.
  const Json outcomes = host_->eval(
      "const long = \"x\".repeat(70000);\n"
      "const lone = await window.murmurelHost.invoke(\"write_file\", {path: " +
          js_string(refused.string()) +
          ", contents: long + \"\\ud800\"}).then(() => \"resolved\", (error) => error);\n"
          "const call = JSON.stringify({id: \"forged\", name: \"write_file\", key: "
          "\"00000000000000000000000000000000\", args: {path: " +
          js_string(refused.string()) +
          "}, attached: \"contents\"});\n"
          "const response = await fetch(\"murmurel://localhost/.murmurel/call\", {method: "
          "\"POST\", "
          "headers: {\"X-Murmurel-Call\": encodeURIComponent(call)}, body: long});\n"
          "return [lone, await response.json()];",
      60s);
  EXPECT_EQ(outcomes[0],
            "Error: args.contents holds text that is not well-formed Unicode (a lone surrogate)");
  EXPECT_EQ(outcomes[1].value("id", ""), "forged");
  // The fallback is the opposite of what is expected, so an answer without the member fails the
  // check too.
  EXPECT_EQ(outcomes[1].value("ok", true), false);
  EXPECT_EQ(outcomes[1].value("error", ""), "Command write_file not allowed by ACL");
  // One check covers both calls, as they name the same file.
  EXPECT_FALSE(fs::exists(refused));
}

TEST_F(HostTest, AWriteThatWaitsForAReaderLeavesTheWindowAnswering) {
  host_->wait_for_interface();
  const fs::path fifo = home_.path() / "pipe";
  // Opening a FIFO for writing blocks until something opens it for reading, which gives a write
  // that lasts exactly as long as the test wants.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The write waits on the FIFO until a reader opens it; its answer is kept.
  const int writing = host_->send(
      Json{{"op", "eval"},
           {"script", "return await window.murmurelHost.invoke(\"write_file\", {path: " +
                          js_string(fifo.string()) + ", contents: \"through the pipe\"});"}});
  // Meanwhile the window answers: the page runs a script, the host a query.
  EXPECT_EQ(host_->eval("return 6 * 7;"), 42);
  // The script above shows that the page still runs; this shows that the host still handles its
  // own operations while the write is blocked.
  EXPECT_TRUE(host_->call(Json{{"op", "size"}}).is_object());
  // Reading opens the other end and releases the write. It has to come before the wait for the
  // reply, which could not arrive while the FIFO has no reader.
  EXPECT_EQ(slurp(fifo), "through the pipe");
  const Json answer = host_->wait_reply(writing);
  EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
  // The fallback 0 is not null, so a reply that lacks the value fails instead of passing as an
  // empty result.
  EXPECT_TRUE(answer.value("value", Json(0)).is_null()) << answer.dump();
}

TEST_F(HostTest, CallsWithoutTheKeyOrOutsideTheGrantAreRefused) {
  host_->wait_for_interface();
  const fs::path forged = home_.path() / "forged.json";
  const fs::path genuine = home_.path() / "genuine.json";
  // A message posted straight to the channel with another key, then a real
  // call: calls are handled in order, so once the second is answered the
  // first has been dealt with.
  const Json refusals = host_->eval(
      "window.webkit.messageHandlers.murmurel.postMessage(JSON.stringify({id: \"forged\", name: "
      "\"write_file\", key: \"00000000000000000000000000000000\", args: {path: " +
      js_string(forged.string()) +
      ", contents: \"forged\"}}));\n"
      "await window.murmurelHost.invoke(\"write_file\", {path: " +
      js_string(genuine.string()) +
      ", contents: \"genuine\"});\n"
      "const refused = async (name) => window.murmurelHost.invoke(name, {}).then(() => "
      "\"resolved\", "
      "(error) => error);\n"
      "return [await refused(\"plugin:dialog|open\"), await refused(\"plugin:dialog|message\"), "
      "await refused(\"read_file\")];");
  EXPECT_FALSE(fs::exists(forged));
  // The genuine call used the same command and the same folder, so the missing forged file is due
  // to the refusal and not to writes failing altogether.
  EXPECT_EQ(slurp(genuine), "genuine");
  // The wording differs on purpose of the check: the two dialog commands lie outside the grant,
  // while read_file is not a command at all.
  EXPECT_EQ(refusals, Json::array({"Command plugin:dialog|open not allowed by ACL",
                                   "Command plugin:dialog|message not allowed by ACL",
                                   "Command read_file not found"}));
}

TEST_F(HostTest, SaveDialogAnswersTheChosenPathOrNullWhenCancelled) {
  host_->wait_for_interface();
  const std::string open_dialog = R"JS(
    return await window.murmurelHost.invoke("plugin:dialog|save", { options: {
      defaultPath: "murmurel-fernwick-hq.json",
      filters: [{ name: "Murmurel config", extensions: ["json"] }],
    } });
  )JS";

  const fs::path chosen = home_.path() / "chosen.json";
  // The promise settles only when the dialog closes, so the script is sent without waiting. An
  // eval here would block before the test could reach the dialog.
  int call = host_->send(Json{{"op", "eval"}, {"script", open_dialog}});
  save_in_save_dialog(*host_, chosen);
  Json reply = host_->wait_reply(call);
  EXPECT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["value"], chosen.string());
  EXPECT_FALSE(fs::exists(chosen)) << "the dialog only names the file";

  // The same script again in the same process, so this also shows that a second dialog opens after
  // the first has been answered. Cancelling is a successful call with a null value, not a
  // rejection.
  call = host_->send(Json{{"op", "eval"}, {"script", open_dialog}});
  cancel_save_dialog(*host_);
  reply = host_->wait_reply(call);
  EXPECT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_TRUE(reply["value"].is_null()) << reply.dump();
}

// The window owns an open save panel: ending the app while the panel waits
// destroys the panel and its pending answer with the window, and the process
// still ends normally.
TEST_F(HostTest, QuittingWithTheSavePanelOpenEndsCleanly) {
  host_->wait_for_interface();
  // The number of the call is dropped, because the process ends before the promise is settled.
  host_->send(Json{{"op", "eval"}, {"script", R"JS(
    return await window.murmurelHost.invoke("plugin:dialog|save", { options: {} });
  )JS"}});
  // Quitting before the panel is on screen would exercise an ordinary exit, so the test stops here
  // if it never appears.
  ASSERT_FALSE(wait_for_shown_window(*host_, titled("Save")).is_null())
      << "no save dialog appeared";
  host_->send(Json{{"op", "quit"}});
  EXPECT_EQ(host_->wait_exit(20s), 0);
}

TEST_F(HostTest, WindowStartsAt1180By760AndCannotShrinkBelow860By520) {
  // The window's size does not depend on the page's modules, so the loaded event is enough here.
  host_->wait_event("loaded", 60s);
  EXPECT_EQ(host_->call(Json{{"op", "size"}}), (Json{{"width", 1180}, {"height", 760}}));

  // The size once it is `expected`, or the last one read after a few seconds.
  auto size_after = [this](int width, int height, const Json& expected) {
    // The resize takes effect some time after the call returns, so the size is polled up to 100
    // times, 50 ms apart. The last reading is returned even when it is wrong, and the caller's
    // comparison then prints it.
    host_->call(Json{{"op", "resize"}, {"width", width}, {"height", height}});
    Json size;
    for (int i = 0; i < 100; ++i) {
      size = host_->call(Json{{"op", "size"}});
      if (size == expected) break;
      std::this_thread::sleep_for(50ms);
    }
    return size;
  };
  // The first case asks for less than both minimums and gets 860 x 520, the second is granted as
  // it stands, and the third sits exactly on the minimum width with a free height, which shows
  // that the two limits act separately.
  for (const auto& [width, height, expected] :
       {std::tuple{400, 300, Json{{"width", 860}, {"height", 520}}},
        std::tuple{1300, 900, Json{{"width", 1300}, {"height", 900}}},
        std::tuple{860, 1000, Json{{"width", 860}, {"height", 1000}}}}) {
    EXPECT_EQ(size_after(width, height, expected), expected) << width << " x " << height;
  }
}

// Screen position of the centre of a window button (0 close, 1 minimise, 2 maximise).
std::pair<int, int> window_button(HostProcess& host, int index) {
  // The button's centre is relative to the page, so the page's position on the screen is added. It
  // is asked for on each call, because the window may have moved or been maximised since the last
  // one.
  const Json origin = host.call(Json{{"op", "page_origin"}});
  const Point centre = kTitleStrip.button_centre(index);
  return {origin["x"].get<int>() + centre.x, origin["y"].get<int>() + centre.y};
}

// A part of the screen as the display shows it, read through ImageMagick.
struct ScreenArea {
  // The area's corner is in screen coordinates, so callers pass at() the same positions they use
  // for the pointer.
  int left = 0, top = 0, width = 0, height = 0;
  std::string rgb;  // width * height * 3 bytes, rows top to bottom

  static ScreenArea capture(const fs::path& folder, int left, int top, int width, int height) {
    // The file is overwritten by each capture. The rgb format has no header, so with a depth of 8
    // the pixels begin at byte 0 and take three bytes each.
    const fs::path file = folder / "screen.rgb";
    run("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
        std::to_string(left) + "+" + std::to_string(top) + " -depth 8 rgb:" + file.string());
    return {left, top, width, height, slurp(file)};
  }
  // The colour at a screen position as "#rrggbb", or "" outside the area.
  std::string at(int x, int y) const {
    // With left 10, top 20 and width 100, the position 13, 22 gives (2 * 100 + 3) * 3 = 609. For a
    // position left of or above the area the number is meaningless, but the bounds are tested
    // before it is used. The last test also catches a capture that is shorter than its size
    // promises.
    const std::size_t offset = (std::size_t(y - top) * width + (x - left)) * 3;
    if (x < left || y < top || x >= left + width || y >= top + height || offset + 3 > rgb.size())
      return "";
    char text[8];
    // The casts matter where char is signed: a byte such as 0xe0 would otherwise be widened to a
    // negative int and print as ffffffe0. The buffer holds the hash sign, six digits and the
    // terminator.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", std::uint8_t(rgb[offset]),
                  std::uint8_t(rgb[offset + 1]), std::uint8_t(rgb[offset + 2]));
    return text;
  }
};

// The page fills the window up to its frame, title bar strip included: the
// frame is as wide above the page as beside it, with no strip of the window's
// own background between, and the page's first row is the title bar's colour.
TEST_F(HostTest, PageFillsTheWindowUpToItsFrameOnEverySide) {
  host_->wait_for_interface();
  const Json window = host_->call(Json{{"op", "origin"}});
  const Json page = host_->call(Json{{"op", "page_origin"}});
  const Json size = host_->call(Json{{"op", "size"}});
  const int page_x = page["x"].get<int>(), page_y = page["y"].get<int>();
  const int width = size["width"].get<int>(), height = size["height"].get<int>();
  EXPECT_EQ(page_y - window["y"].get<int>(), page_x - window["x"].get<int>())
      << "frame above the page vs beside it";

  const std::string title_bar = "#350d36";
  ScreenArea shot;
  for (int attempt = 0; attempt < 50; ++attempt) {  // until the page has painted
    // The shot starts at the window's outer corner and ends one pixel beyond the page, so it
    // includes the frame on the left and above as well as the whole page.
    shot = ScreenArea::capture(home_.path(), window["x"].get<int>(), window["y"].get<int>(),
                               page_x - window["x"].get<int>() + width + 1,
                               page_y - window["y"].get<int>() + height + 1);
    if (shot.at(page_x + width / 2, page_y + 1) == title_bar) break;
    std::this_thread::sleep_for(100ms);
  }
  const std::string side_frame = shot.at(page_x - 1, page_y + height / 2);
  // The scan below tells frame from page by colour, which works only if the two differ.
  EXPECT_NE(side_frame, title_bar);
  int first_wrong = -1;
  // Compares two rows column by column: the page's first row must be title bar and the row above
  // it frame. It stops at the first column that breaks this; -1 means that the full width is
  // right.
  for (int x = page_x; x < page_x + width && first_wrong < 0; ++x) {
    if (shot.at(x, page_y) != title_bar || shot.at(x, page_y - 1) != side_frame) first_wrong = x;
  }
  EXPECT_EQ(first_wrong, -1) << "at x " << first_wrong << ": page's first row "
                             << shot.at(first_wrong, page_y) << ", above it "
                             << shot.at(first_wrong, page_y - 1) << ", frame beside the page "
                             << side_frame;
}

TEST_F(HostTest, ExportFromTheWorkspaceMenuWritesTheExportDocument) {
  host_->wait_for_interface();
  const fs::path target = home_.path() / "exported.json";
  click_at(screen_point(*host_, ".workspace-title"));
  // The menu appears some time after the click, so the script looks for its entry for about five
  // seconds. CSS cannot select by text, so the entry found is given an attribute by which
  // screen_point can locate it for a real click.
  const Json entry = host_->eval(R"JS(
    for (let i = 0; i < 100; i++) {
      const item = [...document.querySelectorAll("button, [role=menuitem]")]
        .find((element) => element.textContent.trim() === "Export configuration…");
      if (item) { item.setAttribute("data-e2e-export", ""); return true; }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
  )JS");
  ASSERT_EQ(entry, true) << "the workspace menu shows no export entry";
  click_at(screen_point(*host_, "[data-e2e-export]"));

  save_in_save_dialog(*host_, target);
  // The file is written after the dialog has closed, so it may be absent or incomplete at first;
  // the helper returns an empty text if no whole document turns up.
  const std::string text = wait_for_export(target);
  ASSERT_FALSE(text.empty()) << "no whole export document was written";
  const Json document = Json::parse(text);
  EXPECT_EQ(document["app"], "murmurel");
  EXPECT_EQ(document["version"], 4);
  EXPECT_EQ(document["exportedAt"].get<std::string>().size(), 24u);
  // Read as text: member order survives only in a string.
  const Json stored = host_->eval("return localStorage.getItem(" + kKeyLiteral + ");");
  EXPECT_EQ(document["state"], Json::parse(stored.get<std::string>()))
      << "the stored state, members in order";
  // Two-space indentation, no final line feed: exactly what the page's own
  // serialiser makes of the same document.
  const Json formatted =
      host_->eval("return JSON.stringify(JSON.parse(" + js_string(text) + "), null, 2);");
  EXPECT_EQ(text, formatted.get<std::string>());
}

TEST_F(HostTest, ImportThroughTheWebViewsFileChooserReplacesTheWorkspace) {
  host_->wait_for_interface();
  const fs::path file = home_.path() / "one-user.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the chooser opens it. The document is the bare state, without the app, version and
  // state members that an export has, and its user has no avatar.
  std::ofstream(file)
      << R"({"workspace":{"name":"Imported HQ","logo":null},)"
         R"("users":[{"id":"u_a","name":"ada","displayName":"Ada Byron","title":"",)"
         R"("avatarColor":"#36c5f0","status":"active"}],)"
         R"("channels":[{"id":"c_x","name":"lab","topic":"","isPrivate":false,"memberIds":["u_a"]}],)"
         R"("dmGroups":[],"currentUserId":"u_a",)"
         R"("messages":{"channel:c_x":[{"id":"m1","authorId":"u_a","text":"hello","ts":1}]}})";

  click_at(screen_point(*host_, ".workspace-title"));
  ASSERT_TRUE(mark_button(*host_, "Import configuration\u2026", "data-e2e-import"));
  click_at(screen_point(*host_, "[data-e2e-import]"));
  choose_in_file_dialog(*host_, file);

  // Waits for the summary but reads the whole dialog, because the heading checked below is part of
  // it too.
  const std::string summary =
      wait_for_page(*host_, "document.querySelector('[role=dialog] .import-summary')",
                    "document.querySelector('[role=dialog]').innerText");
  ASSERT_FALSE(summary.empty()) << "no confirmation after choosing the file";
  EXPECT_NE(summary.find("Load configuration?"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Imported HQ"), std::string::npos) << summary;

  ASSERT_TRUE(mark_button(*host_, "Load configuration", "data-e2e-load"));
  click_at(screen_point(*host_, "[data-e2e-load]"));
  // Waits until the sidebar shows the new name, and then reads the storage.
  const std::string stored = wait_for_page(
      *host_, "document.querySelector('.workspace-name')?.textContent === 'Imported HQ'",
      "localStorage.getItem(" + kKeyLiteral + ")");
  ASSERT_FALSE(stored.empty()) << "the sidebar does not show the imported workspace";
  const Json state = Json::parse(stored);
  EXPECT_EQ(state["workspace"]["name"], "Imported HQ");
  EXPECT_EQ(state["users"].size(), 1u);
  EXPECT_EQ(state["users"][0]["avatar"], nullptr) << "the import gives a missing photo its null";
}

TEST_F(HostTest, LogoUploadThroughTheWebViewsFileChooserKeepsTheImage) {
  host_->wait_for_interface();
  const fs::path logo = home_.path() / "logo.svg";
  std::ofstream(logo)
      << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="#e01e5a"/></svg>)";

  click_at(screen_point(*host_, ".workspace-actions .ws-icon"));
  ASSERT_TRUE(mark_button(*host_, "Upload image", "data-e2e-upload"));
  click_at(screen_point(*host_, "[data-e2e-upload]"));
  choose_in_file_dialog(*host_, logo);

  const std::string src =
      wait_for_page(*host_, "document.querySelector('[role=dialog] .ws-logo-img')",
                    "document.querySelector('[role=dialog] .ws-logo-img').getAttribute('src')");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(src.rfind("data:image/svg+xml;base64,", 0), 0u) << src;

  ASSERT_TRUE(mark_button(*host_, "Save", "data-e2e-save"));
  click_at(screen_point(*host_, "[data-e2e-save]"));
  // The same expression serves as condition and as value, so the wait ends once a logo is stored
  // and hands back what was stored.
  const std::string stored =
      wait_for_page(*host_, "JSON.parse(localStorage.getItem(" + kKeyLiteral + ")).workspace.logo",
                    "JSON.parse(localStorage.getItem(" + kKeyLiteral + ")).workspace.logo");
  EXPECT_EQ(stored, src) << "the saved logo is the chosen file's data URL";
}

TEST_F(HostTest, PressOnTheTitleBarMovesTheWindowButNotOnItsButtons) {
  host_->wait_for_interface();
  // A press on a button inside the title bar does not move the window, nor
  // does one on an unmarked element inside the marked bar.
  for (const char* selector : {".titlebar button", ".titlebar-search"}) {
    SCOPED_TRACE(selector);
    // These presses come before the one that moves the window, and equal positions before and
    // after show that it has not shifted at all.
    const DragOutcome held = drag_window(*host_, screen_point(*host_, selector), 60, 40, 3);
    EXPECT_FALSE(held.followed) << held.before.dump() << " -> " << held.after.dump();
    EXPECT_EQ(held.after, held.before);
  }

  // A press on the bar's empty left pad does: the window follows the pointer.
  const auto pad = screen_point(*host_, ".titlebar-pad");
  const DragOutcome drag = drag_window(*host_, {pad.first + 20, pad.second}, 120, 100, 6);
  EXPECT_TRUE(drag.followed) << "the window did not move";
  // Having moved is not enough: the window must keep the same distance to the pointer, so that the
  // grabbed spot stays under it.
  EXPECT_TRUE(drag.kept_the_pointer_offset) << drag.before.dump() << " -> " << drag.after.dump();
  EXPECT_GT(drag.after["x"].get<int>() - drag.before["x"].get<int>(), 0);
  EXPECT_GT(drag.after["y"].get<int>() - drag.before["y"].get<int>(), 0);
}

TEST_F(HostTest, NavigationAwayAndNewWindowsAreRefused) {
  host_->wait_for_interface();
  // Three ways out of the page: a new window from script, a link that asks for a new window, and a
  // navigation of the page itself. If the last one were followed, the page checked below would be
  // gone.
  const Json outcome = host_->eval(R"JS(
    const opened = window.open("murmurel://localhost/index.html");
    const link = document.createElement("a");
    link.href = "https://example.com/";
    link.target = "_blank";
    document.body.append(link);
    link.click();
    link.remove();
    location.href = "https://example.com/";
    return opened === null;
  )JS");
  // Each refusal is final once the host has been asked.
  Json asked;
  for (int i = 0; i < 200; ++i) {
    asked = host_->call(Json{{"op", "policy_requests"}});
    // Type and address must both match. window.open used the application's own address, so the new
    // window request found here comes from the link.
    const auto has = [&](const char* type) {
      return std::any_of(asked.begin(), asked.end(), [&](const Json& request) {
        return request["type"] == type && request["uri"] == "https://example.com/";
      });
    };
    if (has("navigation") && has("new window")) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(outcome, true) << "window.open gave a window";
  // The address alone could be right on a blank page, so the script also checks that the interface
  // is still rendered.
  const Json page = host_->eval(
      "return { href: location.href, root: document.getElementById('root').childElementCount > 0 "
      "};");
  EXPECT_EQ(page["href"], "murmurel://localhost/index.html") << asked.dump();
  EXPECT_EQ(page["root"], true);
  // The pattern "." matches any window with a non-empty name, so an extra window is counted
  // whatever its title.
  EXPECT_EQ(run("xdotool search --onlyvisible --name . 2>/dev/null | wc -l"), "1")
      << "one window only";
}

// Every way of closing the window ends the process, cleanly.
struct EndingCase {
  // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  bool click_close_button;
  // Read only when the close button is not clicked, hence empty in that case.
  const char* keys;
};

// Test names, not bytes, in listings.
void PrintTo(const EndingCase& c, std::ostream* out) {
  *out << c.name;
}

class HostEnding : public HostTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(HostEnding, EndsTheProcess) {
  host_->wait_for_interface();
  if (GetParam().click_close_button) {
    click_at(window_button(*host_, 0));
  } else {
    // A fatal failure inside a helper returns from the helper alone; the macro passes it on and
    // ends the test, since xdotool sends the keys to whichever window has the keyboard.
    ASSERT_NO_FATAL_FAILURE(give_main_window_keyboard(*host_));
    run(std::string("xdotool key --clearmodifiers ") + GetParam().keys);
  }
  EXPECT_EQ(host_->wait_exit(20s), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, HostEnding,
                         ::testing::Values(EndingCase{"CloseButton", true, ""},
                                           EndingCase{"CtrlW", false, "ctrl+w"},
                                           EndingCase{"CtrlQ", false, "ctrl+q"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Maximising needs a window manager; Xvfb has none, so this test brings a
// small one (openbox) for its own duration.
class WindowManager {
 public:
  WindowManager() {
    // Without openbox the pid stays empty, running() is false and the test that uses this class
    // skips itself.
    if (run("command -v openbox").empty()) return;
    // The output goes to /dev/null, so that the text returned is the pid of the background process
    // alone.
    pid_ = run("openbox --sm-disable >/dev/null 2>&1 & echo $!");
    for (int i = 0; i < 50 && !running(); ++i) std::this_thread::sleep_for(100ms);
  }
  ~WindowManager() {
    // Gone before the next test's window maps, so that it is not managed.
    if (!pid_.empty()) {
      // kill -0 sends no signal and only asks whether the process exists. The loop waits up to 200
      // times 0.05 s, about ten seconds, for it to disappear.
      run("kill " + pid_ + "; for i in $(seq 200); do kill -0 " + pid_ +
          " 2>/dev/null || break; sleep 0.05; done");
    }
  }
  bool running() const {
    // A window manager that follows the EWMH standard sets this property on the root window once
    // it has taken charge, so it says more than a living process would. xprop prints "window id"
    // only when the property is set.
    return !pid_.empty() &&
           run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
               std::string::npos;
  }

 private:
  std::string pid_;
};

TEST(HostUnderWindowManager, TitleBarMovesAndDoublePressOrMaximiseButtonToggleMaximised) {
  WindowManager manager;
  if (!manager.running()) GTEST_SKIP() << "openbox is not installed";
  // Created after the manager and therefore destroyed before it, as is the host below: the window
  // is gone before openbox is stopped.
  TempDir home;
  HostProcess host(home.path());
  host.wait_for_interface();
  // Whether the window is maximised once it is `expected`, or after a few seconds.
  auto maximized_after = [&host](const std::string& action, bool expected) {
    // The command is a finished string by now, with the pointer position worked out just before
    // the call. It runs once; only the query is repeated.
    run(action);
    Json state;
    for (int i = 0; i < 100; ++i) {
      state = host.call(Json{{"op", "maximized"}});
      if (state == expected) break;
      std::this_thread::sleep_for(50ms);
    }
    return state;
  };
  // Quick clicks, and a person's double press whose first press is held long
  // enough for the window manager to begin a move.
  auto double_press = [&host](bool held) {
    const auto pad = screen_point(host, ".titlebar-pad");
    const std::string at = "xdotool mousemove --sync " + std::to_string(pad.first + 20) + " " +
                           std::to_string(pad.second);
    // The held form presses for 120 ms, releases for 80 ms and presses again, so the two presses
    // start 200 ms apart.
    return held
               ? at +
                     " mousedown 1 sleep 0.12 mouseup 1 sleep 0.08 mousedown 1 sleep 0.12 mouseup 1"
               : at + " click --repeat 2 --delay 80 1";
  };
  ASSERT_EQ(host.call(Json{{"op", "maximized"}}), false);
  // Each style maximises and then restores, so the next round and the drag below start from a
  // window of normal size.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held presses" : "quick clicks");
    EXPECT_EQ(maximized_after(double_press(held), true), true);
    EXPECT_EQ(maximized_after(double_press(held), false), false);
  }

  // A held press on the bar moves the window through the window manager.
  const auto pad = screen_point(host, ".titlebar-pad");
  const DragOutcome drag = drag_window(host, {pad.first + 20, pad.second}, 100, 70, 5);
  EXPECT_TRUE(drag.followed) << "the window did not move";
  EXPECT_TRUE(drag.kept_the_pointer_offset) << drag.before.dump() << " -> " << drag.after.dump();

  auto maximise_button = [&host]() {
    // Looked up anew for each click, because the button of a maximised window is at another place
    // on the screen.
    const auto [x, y] = window_button(host, 2);
    return "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  };
  EXPECT_EQ(maximized_after(maximise_button(), true), true);
  EXPECT_EQ(maximized_after(maximise_button(), false), false);
  host.quit();
}

TEST(HostRestart, LocalStorageSurvivesARestartWithTheSameDataFolder) {
  TempDir home;
  std::string marker;
  Json stored_state;
  {
    // The block ends the first process before the second opens the same folder.
    HostProcess first(home.path());
    first.wait_for_interface();
    // A random value cannot be a default or a leftover, so finding it again proves that this very
    // entry was kept.
    marker = first
                 .eval(
                     "const value = String(Math.random()); localStorage.setItem(\"murmurel.e2e\", "
                     "value); return value;")
                 .get<std::string>();
    stored_state = first.eval("return localStorage.getItem(" + kKeyLiteral + ");");
    ASSERT_TRUE(stored_state.is_string());
    EXPECT_EQ(first.quit(), 0);
  }
  EXPECT_TRUE(fs::exists(home.path() / "data" / "dev.murmurel.app"))
      << "web view data lives under the application identifier";
  {
    HostProcess second(home.path());
    second.wait_for_interface();
    EXPECT_EQ(second.eval("return localStorage.getItem(\"murmurel.e2e\");"), marker);
    // The page stores its state at start-up, so this also shows that a restart keeps the existing
    // state and does not replace it with a new one.
    EXPECT_EQ(second.eval("return localStorage.getItem(" + kKeyLiteral + ");"), stored_state);
    second.quit();
  }
  {
    // The counterpart to the restart: if the storage were shared outside the given folder, the
    // marker would turn up here too.
    TempDir other;
    HostProcess fresh(other.path());
    fresh.wait_for_interface();
    EXPECT_TRUE(fresh.eval("return localStorage.getItem(\"murmurel.e2e\");").is_null())
        << "another data folder starts empty";
    fresh.quit();
  }
}

}  // namespace
}  // namespace murmurel::e2e
