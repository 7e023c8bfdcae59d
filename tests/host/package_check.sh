#!/usr/bin/env bash
# The .deb as a learner gets it: unpacked into a scratch folder and started from there
# offscreen against the stand-in server, then (as root) installed with apt-get, started
# from the PATH, purged, and checked to leave no file behind. Each start is bounded in
# time; the package never stays installed, whatever fails.
#   tests/host/package_check.sh <package.deb> <parlemontier-devserver>
# Pictures: with PM_SHOTS_DIR set and a display (PM_QPA=xcb under `xvfb-run -a -s "-screen 0
# 1600x1000x24"`), each copy's first window and the installed icons at 16, 48 and 256 px.
set -euo pipefail
deb=$(realpath "$1")
devserver=$(realpath "$2")
work=$(mktemp -d)
server=""
installed=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  if [ -n "$installed" ]; then
    apt-get purge -y -q -o DPkg::Lock::Timeout=120 parlemontier >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package check: FAIL: $*" >&2; exit 1; }
say() { echo "package check: $*"; }

# The stand-in server on a free port; its request log shows what the program asked.
"$devserver" 0 --data :memory: >"$work/server.out" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/server.out" && break; sleep 0.1; done
origin=$(sed -n 's/^listening on //p' "$work/server.out")
[ -n "$origin" ] || fail "the stand-in server did not start"
port=${origin##*:}

# A request to the stand-in through bash's own socket, so nothing more needs installing.
# The server keeps the connection open: the body is read by its Content-Length.
http() {
  local fd line len=0
  exec {fd}<>"/dev/tcp/127.0.0.1/$port"
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n' "$1" "$2" >&"$fd"
  while IFS= read -r -t 10 line <&"$fd"; do
    line=${line%$'\r'}
    [ -z "$line" ] && break
    case "${line,,}" in content-length:*) len=${line#*:}; len=${len// /} ;; esac
  done
  if [ "$len" -gt 0 ]; then timeout 10 head -c "$len" <&"$fd" || true; fi
  exec {fd}<&-
}

# Starts one copy of the program (its path given) with a config folder of its own that points
# it at the stand-in; waits for its first request and for App to be mapped from app_dir.
# Prints nothing; fails with a reason.
start_and_check() {
  local program=$1 app_dir=$2 name=$3
  local home="$work/home-$name"
  mkdir -p "$home/config/Parlemontier"
  chmod 700 "$home"
  printf '[General]\nserver=%s\n' "$origin" >"$home/config/Parlemontier/Parlemontier.conf"
  http DELETE /_dev/log >/dev/null
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    QT_QPA_PLATFORM="${PM_QPA:-offscreen}" DISPLAY="${DISPLAY:-}" XAUTHORITY="${XAUTHORITY:-}" \
    "$program" >"$work/$name.log" 2>&1 &
  # env replaces itself with the program, so $! is the program; the loop below bounds its run.
  local app=$! seen="" mapped=""
  for _ in $(seq 200); do
    kill -0 "$app" 2>/dev/null || break
    [ -z "$mapped" ] && grep -q "$app_dir/libparlemontier-app.so" "/proc/$app/maps" 2>/dev/null && mapped=yes
    [ -z "$seen" ] && http GET /_dev/log | grep -q '"path":"/api/' && seen=yes
    [ -n "$seen" ] && [ -n "$mapped" ] && break
    sleep 0.1
  done
  if [ -n "${PM_SHOTS_DIR:-}" ] && [ -n "${DISPLAY:-}" ] && kill -0 "$app" 2>/dev/null; then
    sleep 3  # the first screen settles
    import -window root "$PM_SHOTS_DIR/installed-$name.png" || true
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  [ -n "$mapped" ] || { cat "$work/$name.log" >&2; fail "$name: App was not loaded from $app_dir"; }
  [ -n "$seen" ] || { cat "$work/$name.log" >&2; fail "$name: no request reached the stand-in server"; }
  say "$name: App from $app_dir, first request $(http GET /_dev/log | grep -o '"path":"/api/[^"]*"' | head -1)"
}

# 1. Unpacked anywhere, it runs from there: the relative link and $ORIGIN find App.
dpkg-deb --info "$deb" >/dev/null || fail "not a Debian package: $deb"
dpkg -x "$deb" "$work/unpacked"
start_and_check "$work/unpacked/usr/bin/parlemontier" "$work/unpacked/usr/lib/parlemontier" unpacked

# 2. Installed, started from the PATH, purged.
if [ "$(id -u)" -ne 0 ]; then
  say "not root: apt-get install and purge skipped"
  exit 0
fi
if dpkg -s parlemontier >/dev/null 2>&1; then fail "parlemontier is already installed here; not touching it"; fi
installed=yes
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install"; }
dpkg -L parlemontier | sort >"$work/files"
if [ -n "${PM_SHOTS_DIR:-}" ]; then
  icons=/usr/share/icons/hicolor
  convert "$icons/16x16/apps/org.parlemontier.Parlemontier.png" "$icons/48x48/apps/org.parlemontier.Parlemontier.png" \
    "$icons/256x256/apps/org.parlemontier.Parlemontier.png" -bordercolor '#8a8a8a' -border 12 -background '#8a8a8a' -gravity center +append \
    "$PM_SHOTS_DIR/installed-icons.png" || true
fi
start_and_check "$(command -v parlemontier)" /usr/lib/parlemontier installed
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get purge -y -q -o DPkg::Lock::Timeout=120 parlemontier >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge"; }
installed=""
dpkg -s parlemontier >/dev/null 2>&1 && fail "still installed after purge"
left=""
while read -r f; do
  # Folders that other packages share (/usr/share/applications, …) stay; files must go.
  if [ -e "$f" ] && [ ! -d "$f" ] || [ -L "$f" ]; then left="$left $f"; fi
  case "$f" in */parlemontier) [ -d "$f" ] && left="$left $f" ;; esac
done <"$work/files"
[ -z "$left" ] || fail "left after purge:$left"
say "installed, started from the PATH and purged; nothing left"
