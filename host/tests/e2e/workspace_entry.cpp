/*
 * Reads the workspace from three sides: the local-storage entry through page script, the notices
 * through the DOM, and exports from their files. Plain queries evaluate one script and answer at
 * once, while the waiting ones poll and use an empty string for time-out. No state is kept here;
 * it lives in the page and under the test's home folder. A test that starts a second host on the
 * same home ends the first with quit_once_on_disk, so that the new one finds the last write.
 */
#include "workspace_entry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../file_text.hpp"
#include "window_actions.hpp"

namespace murmurel::e2e {

namespace fs = std::filesystem;

std::unique_ptr<HostProcess> start(const TempDir& home) {
  auto host = std::make_unique<HostProcess>(home.path());
  host->wait_for_interface();
  return host;
}

fs::path storage_folder(const TempDir& home) {
  return home.path() / "data" / "dev.murmurel.app" / "localstorage";
}

fs::path storage_database(const TempDir& home) {
  return storage_folder(home) / "murmurel_localhost_0.localstorage";
}

// A missing entry reads as null in the page and comes back as a null Json, not as a parse error.
Json stored_state(HostProcess& host) {
  const Json text = host.eval(std::string("return ") + kEntry + ";");
  return text.is_string() ? Json::parse(text.get<std::string>()) : Json();
}

// The entry must exist: `.length` of a null item throws in the page.
long stored_length(HostProcess& host) {
  return host.eval(std::string("return ") + kEntry + ".length;").get<long>();
}

std::string last_general_text(const Json& state) {
  return state["messages"]["channel:c_general"].back()["text"].get<std::string>();
}

// The search runs over the raw JSON text, so a character that JSON escapes, such as a quote, does
// not match as typed. A missing entry counts as empty.
bool entry_holds(HostProcess& host, const std::string& text) {
  return host.eval(std::string("return (") + kEntry + " || '').includes(" + js_string(text) +
                   ");") == true;
}

bool notice_shown(HostProcess& host) {
  return host.eval("return document.querySelector('.save-failure-notice') !== null;") == true;
}

std::string wait_for_notice(HostProcess& host) {
  return wait_for_page(host, "document.querySelector('.save-failure-notice')",
                       "document.querySelector('.save-failure-notice p').textContent");
}

// The value 'gone' just has to be non-empty, since "" means time-out.
bool wait_for_no_notice(HostProcess& host) {
  return !wait_for_page(host, "document.querySelector('.save-failure-notice') === null", "'gone'")
              .empty();
}

std::string recovery_notice(HostProcess& host) {
  const Json text =
      host.eval("return document.querySelector('.storage-recovery-notice p')?.textContent ?? '';");
  return text.is_string() ? text.get<std::string>() : "";
}

// The field must start empty, as its value is compared whole. Pick a text the message list does
// not show yet, or the last wait succeeds at once.
bool send_message(HostProcess& host, const std::string& text) {
  click(host, ".composer input");
  run("xdotool type --delay 5 '" + text + "'");
  // Return sends what the field holds: it goes once the field holds all of it.
  if (wait_for_page(host, "document.querySelector('.composer input')?.value === " + js_string(text),
                    "'typed'")
          .empty()) {
    return false;
  }
  run("xdotool key Return");
  return !wait_for_page(
              host,
              "document.querySelector('.messages')?.textContent.includes(" + js_string(text) + ")",
              "'yes'")
              .empty();
}

std::string wait_for_export(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    if (fs::exists(file, error)) {
      std::string text = testing_support::slurp(file);
      if (Json::accept(text)) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

void quit_once_on_disk(HostProcess& host) {
  const Json reply =
      host.wait_reply(host.send(Json{{"op", "until_stored_on_disk"}}), std::chrono::seconds(60));
  // A non-fatal check, so the host is still asked to quit after a failure; -1 characters means no
  // entry.
  EXPECT_EQ(reply.value("ok", false), true)
      << "the entry never reached the disk: " << reply.dump() << "; page holds "
      << host.eval(std::string("return ") + kEntry + "?.length ?? -1;").dump() << " characters";
  host.quit();
}

}  // namespace murmurel::e2e
