#!/usr/bin/env bash
# Checks the Debian package as a user's machine would meet it: control fields,
# contents, the launcher and metadata validators and the icons; then installs
# it with apt on this machine, starts Murmurel from its launcher on the current
# display, checks the window and the drawn interface, quits, and removes the
# package again. Needs root (or sudo) and a display with a D-Bus session.
# Usage: check_package.sh <package .deb> <screenshot .png>
set -uo pipefail

deb=$(realpath "$1")
screenshot=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
identifier=dev.murmurel.app
version=$(sed -n 's/^project(murmurel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg --print-architecture)

failures=0
pass() { echo "  ok    $1"; }
fail() {
  echo "  FAIL  $1"
  failures=$((failures + 1))
}
expect_eq() {  # description, expected, actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

scratch=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "package: $deb"
expect_eq "file name" "murmurel_${version}_${arch}.deb" "$(basename "$deb")"

echo "control fields"
field() { dpkg-deb --field "$deb" "$1"; }
expect_eq "Package" murmurel "$(field Package)"
expect_eq "Version" "$version" "$(field Version)"
expect_eq "Architecture" "$arch" "$(field Architecture)"
expect_eq "Section" net "$(field Section)"
expect_eq "Priority" optional "$(field Priority)"
expect_eq "Description" "team chat that stays on your computer" "$(field Description | head -n 1)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] && pass "Maintainer" || fail "Maintainer '$(field Maintainer)'"
[[ $(field Installed-Size) =~ ^[0-9]+$ ]] && pass "Installed-Size" || fail "Installed-Size"
depends=$(field Depends)
dependency_names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
for dependency in libc6 libstdc++6 libglib2.0-0 libgtk-3-0 libwebkit2gtk-4.1-0 libbrotli1 hicolor-icon-theme; do
  if grep -qxF "$dependency" <<<"$dependency_names"; then
    pass "Depends names $dependency"
  else
    fail "Depends lacks $dependency: $depends"
  fi
done

echo "contents"
hicolor=./usr/share/icons/hicolor
expected_files=$(sort <<EOF
-rwxr-xr-x root/root ./usr/bin/murmurel
-rw-r--r-- root/root ./usr/share/applications/$identifier.desktop
-rw-r--r-- root/root ./usr/share/doc/murmurel/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/murmurel/copyright
-rw-r--r-- root/root ./usr/share/man/man1/murmurel.1.gz
-rw-r--r-- root/root $hicolor/128x128/apps/$identifier.png
-rw-r--r-- root/root $hicolor/128x128@2/apps/$identifier.png
-rw-r--r-- root/root $hicolor/256x256/apps/$identifier.png
-rw-r--r-- root/root $hicolor/32x32/apps/$identifier.png
-rw-r--r-- root/root $hicolor/scalable/apps/$identifier.svg
-rw-r--r-- root/root ./usr/share/metainfo/$identifier.metainfo.xml
EOF
)
actual_files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
if [ "$expected_files" = "$actual_files" ]; then
  pass "files, modes and owners"
else
  fail "files, modes and owners differ:"
  diff <(echo "$expected_files") <(echo "$actual_files") | sed 's/^/          /'
fi
if dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { bad = 1 } END { exit bad }'; then
  pass "directories are root-owned and 0755"
else
  fail "a directory has the wrong owner or mode"
fi

echo "launcher, metadata and icons"
unpacked=$scratch/unpacked
dpkg-deb --extract "$deb" "$unpacked"
desktop=$unpacked/usr/share/applications/$identifier.desktop
report=$(desktop-file-validate "$desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$report" ] && pass "desktop-file-validate" || fail "desktop-file-validate: $report"
expect_eq "launcher command" murmurel "$(sed -n 's/^Exec=//p' "$desktop")"
expect_eq "launcher icon" "$identifier" "$(sed -n 's/^Icon=//p' "$desktop")"
expect_eq "launcher window class" "$identifier" "$(sed -n 's/^StartupWMClass=//p' "$desktop")"
report=$(appstreamcli validate --no-net --explain "$unpacked/usr/share/metainfo/$identifier.metainfo.xml" 2>&1)
[ $? -eq 0 ] && pass "appstreamcli validate" || fail "appstreamcli validate: $report"
for icon in 32x32:32 128x128:128 128x128@2:256 256x256:256; do
  folder=${icon%%:*}
  size=${icon##*:}
  expect_eq "icon $folder" "PNG ${size}x${size} srgba" \
    "$(identify -format '%m %wx%h %[channels]' "$unpacked/usr/share/icons/hicolor/$folder/apps/$identifier.png" 2>&1)"
done
zcat "$unpacked/usr/share/doc/murmurel/changelog.gz" >"$scratch/changelog"
expect_eq "change log's latest entry" "$version" "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)"
report=$(zcat "$unpacked/usr/share/man/man1/murmurel.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
[ -z "$report" ] && pass "manual page renders without warnings" || fail "manual page: $report"
cmp -s "$unpacked/usr/share/icons/hicolor/scalable/apps/$identifier.svg" "$root/ui/public/murmurel.svg" &&
  pass "scalable icon is the app icon" || fail "scalable icon differs from ui/public/murmurel.svg"

echo "install with apt"
if as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" </dev/null >"$scratch/apt.log" 2>&1; then
  pass "apt-get install"
else
  fail "apt-get install:"
  sed 's/^/          /' "$scratch/apt.log"
fi
expect_eq "package state" "install ok installed" "$(dpkg-query --show --showformat='${Status}' murmurel 2>&1)"
expect_eq "command on the PATH" /usr/bin/murmurel "$(command -v murmurel)"
missing=$(ldd /usr/bin/murmurel 2>&1 | grep 'not found')
[ -z "$missing" ] && pass "every linked library is present" || fail "missing libraries: $missing"

echo "start from the launcher"
# A home of its own, so the run neither reads nor leaves workspace data of
# the user running the tests.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config \
  XDG_CACHE_HOME=$scratch/home/cache XDG_DATA_DIRS=/usr/local/share:/usr/share
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
# Starts the program from its launcher and waits up to 60 s for its window.
start_and_find() {
  if gtk-launch "$identifier" >"$scratch/launch.log" 2>&1; then
    pass "gtk-launch $identifier"
  else
    fail "gtk-launch: $(cat "$scratch/launch.log")"
  fi
  local since=$SECONDS
  window=$(timeout 60 xdotool search --sync --onlyvisible --classname "^$identifier\$" 2>"$scratch/search.log" | head -n 1)
  waited=$((SECONDS - since))
}
# What there is to go on when no window came: the program's own output (it
# inherits the launcher's), whether it still runs, and the display's windows.
describe_no_window() {
  sed 's/^/          xdotool: /' "$scratch/search.log"
  echo "          program output:"
  sed 's/^/            /' "$scratch/launch.log"
  echo "          processes:"
  ps -eo pid,stat,etime,args | grep -E '[m]urmurel|[W]ebKit' | sed 's/^/            /'
  echo "          windows:"
  xwininfo -root -tree 2>&1 | sed -n '1,40p' | sed 's/^/            /'
  import -window root "$screenshot" 2>/dev/null && echo "          screen: $screenshot"
  pkill -x murmurel 2>/dev/null
}

start_and_find
if [ -z "$window" ]; then
  # Seen once in CI and never on a development machine: no window after a
  # start whose output was not kept. One more start tells a program that
  # never shows its window from one start that went wrong; the first one's
  # details stay in the log either way.
  echo "  note  no window of class $identifier after the first start (waited $waited s):"
  describe_no_window
  sleep 1
  start_and_find
  [ -n "$window" ] && echo "  note  the second start showed the window"
fi
if [ -n "$window" ]; then
  pass "window shown"
  app_pid=$(xdotool getwindowpid "$window")
  expect_eq "window belongs to the installed program" /usr/bin/murmurel "$(readlink "/proc/$app_pid/exe")"
  expect_eq "window title" Murmurel "$(xdotool getwindowname "$window")"
  xprop -id "$window" WM_CLASS | grep -q "\"$identifier\"" && pass "window class matches the launcher" ||
    fail "window class: $(xprop -id "$window" WM_CLASS)"

  # The interface is drawn once the aubergine frame and the white working pane
  # both cover a good part of the window.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  area=$((WIDTH * HEIGHT))
  drawn=no
  for _ in $(seq 60); do
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot" 2>/dev/null
    histogram=$(convert "$screenshot" -format %c histogram:info: 2>/dev/null)
    white=$(grep -i '#FFFFFF ' <<<"$histogram" | awk -F: '{ print $1 + 0 }')
    frame=$(grep -i '#3F0E40 ' <<<"$histogram" | awk -F: '{ print $1 + 0 }')
    if [ "${white:-0}" -gt $((area * 2 / 5)) ] && [ "${frame:-0}" -gt $((area / 10)) ]; then
      drawn=yes
      break
    fi
    sleep 1
  done
  [ "$drawn" = yes ] && pass "interface drawn (screenshot: $screenshot)" ||
    fail "interface not drawn within 60 s (screenshot: $screenshot)"

  # Once the focus is set, the server gives the window its focus event
  # before the keys that follow, and GTK takes them in that order.
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+q
  for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "Ctrl+Q did not end the program"
  else
    pass "Ctrl+Q ends the program"
    app_pid=
  fi
else
  fail "no window of class $identifier (waited $waited s)"
  describe_no_window
fi

echo "remove"
if as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq murmurel </dev/null >"$scratch/apt.log" 2>&1; then
  pass "apt-get purge"
else
  fail "apt-get purge: $(cat "$scratch/apt.log")"
fi
expect_eq "package state after removal" "" "$(dpkg-query --show --showformat='${Status}' murmurel 2>/dev/null)"
left=$(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' <(dpkg-deb --contents "$deb") |
  while read -r path; do [ -e "$path" ] && echo "$path"; done)
[ -z "$left" ] && pass "no installed file left" || fail "left behind: $left"

echo
if [ "$failures" -gt 0 ]; then
  echo "package checks: $failures failed"
  exit 1
fi
echo "package checks: all passed"
