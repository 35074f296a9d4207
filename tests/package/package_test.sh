#!/usr/bin/env bash
# The installed copy, end to end: makes the Debian package from the build,
# checks its control data and file list, unpacks it into a temporary root with
# `dpkg -x` and starts the installed client headless as ordinary users made for
# the test. Each user's folder must be made from the shipped template, hold the
# overview page, and be the only place (besides /tmp) the programs write to; a
# newer version's first start must say in cust.log that it upgrades the database.
#
#   tests/package/package_test.sh BUILD_DIR SOURCE_DIR
#
# Exit code 77 (skipped) only when dpkg-deb is missing. Run as root it creates
# two users (useradd) and runs the client as them (runuser); otherwise it runs
# the client as the calling user.
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIPPED: dpkg-deb is missing, so no package can be made or unpacked."
  exit 77
fi

work=$(mktemp -d /tmp/newsdesk-package-XXXXXX)
chmod 755 "$work"
users=()
failures=0
mark=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# Starts a group of checks; passed reports it when none of them failed.
checking() { mark=$failures; }
passed() { if ((failures == mark)); then echo "ok: $*"; fi; }

# Ends every process the test started: the clients, their collectors and web
# engine processes all carry the test's XDG_DATA_HOME in their environment.
started_pids() {
  grep -l -z "^XDG_DATA_HOME=$work/data-" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}
end_user_processes() {
  local pids
  for _ in $(seq 10); do
    pids=$(started_pids)
    if [ -z "$pids" ]; then return 0; fi
    kill $pids 2>/dev/null || true
    sleep 0.5
  done
  pids=$(started_pids)
  if [ -n "$pids" ]; then kill -9 $pids 2>/dev/null || true; fi
  sleep 0.5
  return 0
}
cleanup() {
  end_user_processes
  local u
  for u in "${users[@]}"; do
    if [ "$u" != "$(id -un)" ]; then userdel "$u" >/dev/null 2>&1 || true; fi
    rm -rf "/tmp/newsdesk-$(id -u "$u" 2>/dev/null)" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package -----------------------------------------------------------
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$("$src/scripts/package.sh" --from "$build" "$work")
checking
[ "$(basename "$deb")" = "newsdesk_${version}_amd64.deb" ] && passed "package $(basename "$deb")" ||
  fail "package file name $(basename "$deb"), expected newsdesk_${version}_amd64.deb"

checking
[ "$(dpkg-deb -f "$deb" Package)" = newsdesk ] || fail "control: Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "control: Version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "control: Architecture"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed from the libraries the programs link, plus the web engine's renderer.
for d in libqt6webenginecore6 libqt6widgets6 libsqlite3-0 libcurl4 libxml2 libc6 libqt6webenginecore6-bin; do
  [[ ",$depends," =~ [,\ ]$d[\ ,\(] ]] || fail "control: Depends lacks $d ($depends)"
done
passed "control data (Depends: $depends)"

checking
listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing" | sed 's|^\./|/|')
for f in /usr/lib/newsdesk/newsdesk /usr/lib/newsdesk/gleanery /usr/bin/newsdesk \
         /usr/share/newsdesk/news.mdb /usr/share/newsdesk/news.ini /usr/share/newsdesk/image/base.css \
         /usr/share/newsdesk/image/image/layout_line3.gif /usr/share/newsdesk/help/index.htm \
         /usr/share/applications/newsdesk.desktop /usr/share/metainfo/newsdesk.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/newsdesk.svg \
         /usr/share/man/man1/newsdesk.1.gz /usr/share/man/man1/gleanery.1.gz \
         /usr/share/man/zh_CN/man1/newsdesk.1.gz /usr/share/doc/newsdesk/copyright /usr/share/doc/newsdesk/changelog.gz; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/newsdesk.png" <<<"$files" || fail "no ${size}px icon"
done
grep -q ' ./usr/bin/newsdesk -> ../lib/newsdesk/newsdesk$' <<<"$listing" || fail "/usr/bin/newsdesk is no link to the client"
outside=$(grep -v '^/usr/' <<<"$files" | grep -vx '/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
owners=$(awk '{print $2}' <<<"$listing" | sort -u)
[ "$owners" = root/root ] || fail "files not owned by root: $owners"
passed "file list ($(wc -l <<<"$files") entries)"

checking
if command -v desktop-file-validate >/dev/null 2>&1; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/newsdesk.desktop >"$work/newsdesk.desktop"
  desktop-file-validate "$work/newsdesk.desktop" && passed "desktop entry valid" || fail "desktop-file-validate"
fi
checking
if command -v appstreamcli >/dev/null 2>&1; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/newsdesk.metainfo.xml >"$work/newsdesk.metainfo.xml"
  appstreamcli validate --no-net "$work/newsdesk.metainfo.xml" >"$work/appstream.txt" 2>&1 || true
  if grep -q '^E:' "$work/appstream.txt"; then
    cat "$work/appstream.txt"
    fail "appstreamcli validate"
  else
    passed "AppStream data without errors"
  fi
fi

# --- Unpacked into a temporary root ---------------------------------------
root="$work/root"
dpkg -x "$deb" "$root"
chmod 755 "$root"
touch "$work/unpacked"
client="$root/usr/bin/newsdesk"
collector="$root/usr/lib/newsdesk/gleanery"

# --version and --help print and end without making any folder.
checking
probe="$work/probe"
for program in "$client" "$collector"; do
  name=$(basename "$(realpath "$program")")
  out=$(env XDG_DATA_HOME="$probe" timeout 20 "$program" --version) || fail "$name --version failed"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out'"
  out=$(env XDG_DATA_HOME="$probe" timeout 20 "$program" --help) || fail "$name --help failed"
  grep -q "用法：$name" <<<"$out" || fail "$name --help printed '$out'"
done
[ ! -e "$probe" ] || fail "--version or --help made $probe"
passed "--version and --help of both programs"

# --- Ordinary users ---------------------------------------------------------
if [ "$(id -u)" = 0 ]; then
  for n in 1 2; do
    u="ndtest$n-$$"
    mkdir -m 700 "$work/home-$n"
    useradd -M -N -d "$work/home-$n" -s /bin/sh "$u"
    chown "$u" "$work/home-$n"
    users+=("$u")
  done
else
  users=("$(id -un)" "$(id -un)")
  mkdir -m 700 "$work/home-1" "$work/home-2"
fi
as_user() {  # as_user N COMMAND...: runs COMMAND as test user N in the background
  local n=$1
  shift
  local -a env=(env -i PATH=/usr/bin:/bin HOME="$work/home-$n" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
                NEWSDESK_PACE=0 XDG_DATA_HOME="$work/data-$n")
  if [ -n "${runtime[$n]:-}" ]; then env+=(XDG_RUNTIME_DIR="${runtime[$n]}"); fi
  if [ "$(id -u)" = 0 ]; then
    runuser -u "${users[$((n - 1))]}" -- "${env[@]}" "$@" >>"$work/client-$n.txt" 2>&1 &
  else
    "${env[@]}" "$@" >>"$work/client-$n.txt" 2>&1 &
  fi
}
wait_for() {  # wait_for FILE SECONDS
  for _ in $(seq $(($2 * 5))); do [ -e "$1" ] && return 0; sleep 0.2; done
  return 1
}
declare -A runtime
# The first user has no runtime folder (the lock falls back to a private folder
# under /tmp); the second one has one.
runtime[2]="$work/run-2"
mkdir -m 700 "${runtime[2]}"
for n in 1 2; do mkdir -m 755 "$work/data-$n"; done
if [ "$(id -u)" = 0 ]; then
  chown "${users[1]}" "${runtime[2]}"
  for n in 1 2; do chown "${users[$((n - 1))]}" "$work/data-$n"; done
fi

# Both users at once: each has a single-instance lock of its own.
checking
as_user 1 "$client"
wait_for "$work/data-1/newsdesk/image/news.htm" 90 || fail "user 1: no overview page"
as_user 2 "$client"
wait_for "$work/data-2/newsdesk/image/news.htm" 90 || fail "user 2: no overview page"
for n in 1 2; do
  folder="$work/data-$n/newsdesk"
  for f in news.mdb news.ini image cust.log; do [ -e "$folder/$f" ] || fail "user $n: $folder/$f missing"; done
  cmp -s "$folder/news.ini" "$root/usr/share/newsdesk/news.ini" || fail "user $n: news.ini is not the template's"
  wait_for "$folder/server.log" 30 || fail "user $n: the collector beside the client did not start on the user's folder"
  if [ -e "$folder/help" ] || [ -e "$folder/image/base.css" ]; then
    fail "user $n: the user guide or the page assets were copied into the user's folder"
  fi
  owner=$(stat -c %U "$folder/news.mdb")
  [ "$owner" = "${users[$((n - 1))]}" ] || fail "user $n: news.mdb belongs to $owner"
done
[ -e "$work/run-2/hkOneCopy" ] || fail "user 2: no lock in its runtime folder"
if [ "$(id -u)" = 0 ] && [ ! -e "/tmp/newsdesk-$(id -u "${users[0]}")/hkOneCopy" ]; then
  fail "user 1: no lock in its /tmp folder"
fi
if [ "$(id -u)" = 0 ]; then
  running=$(ps -o args= -u "${users[0]}" | grep -c "^$collector" || true)
  [ "$running" -ge 1 ] || fail "user 1: the installed collector does not run"
fi
passed "each user's folder made from the template, with the overview page, the collector running"
end_user_processes

# A newer version's first start upgrades the database and says so; the data stays.
checking
folder="$work/data-1/newsdesk"
echo 0.9.0 >"$folder/version"
sqlite3 "$folder/news.mdb" "insert into clstab(cls,iord) values('留在用户文件夹',99)"
rm -f "$folder/image/news.htm"
as_user 1 "$client"
wait_for "$folder/image/news.htm" 90 || fail "upgrade: no overview page"
iconv -f GBK -t UTF-8 "$folder/cust.log" | grep -q "^程序从0.9.0升级到${version}，升级数据库:" ||
  fail "upgrade: cust.log does not say so: $(iconv -f GBK -t UTF-8 "$folder/cust.log" | head -5)"
[ "$(cat "$folder/version")" = "$version" ] || fail "upgrade: version not recorded"
[ "$(sqlite3 "$folder/news.mdb" "select count(*) from clstab where cls='留在用户文件夹'")" = 1 ] ||
  fail "upgrade: the user's rows are gone"
passed "the first start of a newer version upgrades and says so in cust.log"
end_user_processes

# Nothing written outside the users' folders and /tmp.
checking
changed=$(find "$root" -newer "$work/unpacked" | head -5)
[ -z "$changed" ] || fail "written into the installed files: $changed"
for n in 1 2; do
  stray=$(find "$work/home-$n" -mindepth 1 | head -5)
  [ -z "$stray" ] || fail "user $n wrote into the home folder: $stray"
done
if [ "$(id -u)" = 0 ]; then
  # The only other places an ordinary user may write: folders open to everyone.
  open_folders=$(find / -xdev -maxdepth 3 -type d -perm -0002 ! -path '/tmp' ! -path '/tmp/*' 2>/dev/null)
  for u in "${users[@]}"; do
    stray=$(find $open_folders /dev/shm -maxdepth 4 -user "$u" 2>/dev/null | head -5)
    [ -z "$stray" ] || fail "$u wrote outside its folder: $stray"
  done
fi
passed "nothing written outside the users' folders and /tmp"

if ((failures)); then
  for n in 1 2; do echo "--- client output, user $n"; tail -20 "$work/client-$n.txt" 2>/dev/null || true; done
  exit 1
fi
echo "package test passed"
