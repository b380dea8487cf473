// The workspace as the storage tests see it: the page's local-storage entry,
// the notices over the working pane, and the entry as WebKit has put it on
// the disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host_process.hpp"
#include "product.hpp"

namespace murmurel::e2e {

// The workspace entry's name as a JavaScript string, and the page's read of it.
inline const std::string kKeyLiteral = std::string("'") + product::kStorageKey + "'";
inline const std::string kEntry = "localStorage.getItem(" + kKeyLiteral + ")";

// The host started on `home`, its interface rendered.
std::unique_ptr<HostProcess> start(const TempDir& home);

// The web view's local-storage folder and the database in it, under `home`.
std::filesystem::path storage_folder(const TempDir& home);
std::filesystem::path storage_database(const TempDir& home);

Json stored_state(HostProcess& host);
long stored_length(HostProcess& host);
std::string last_general_text(const Json& state);
// Whether the entry holds `text` anywhere.
bool entry_holds(HostProcess& host, const std::string& text);

bool notice_shown(HostProcess& host);
// The save-failure notice's text once it shows, or "" when it does not.
std::string wait_for_notice(HostProcess& host);
// True once the save-failure notice has gone.
bool wait_for_no_notice(HostProcess& host);
// The text of the notice that tells what the host repaired, or "".
std::string recovery_notice(HostProcess& host);

// Types `text` into the composer and sends it; true once the page shows it.
bool send_message(HostProcess& host, const std::string& text);

// The text of the export written to `file`, once it holds a whole JSON
// document (a new file is written in place, so it may first be seen part
// way); "" when none came within a minute.
std::string wait_for_export(const std::filesystem::path& file);

// WebKit commits local storage to the disk a little after setItem returns,
// and a process ended before that loses the write. Waits until the database
// on the disk holds the entry the page holds (compared by length), then quits.
void quit_once_on_disk(HostProcess& host);

}  // namespace murmurel::e2e
