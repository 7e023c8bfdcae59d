#!/usr/bin/env bash
# The set-up check of scripts/run and scripts/test: it names what is missing, installs only
# then, and calls no package tool when everything is there. apt-get and sudo are stand-ins here.
set -euo pipefail
root=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n[ "%s" = sudo ] && exec "$@"\nexit 0\n' "$tool" "$work" "$tool" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
fail() { echo "FAIL: $*"; exit 1; }

# One name that no machine has installed: reported, alone.
printf '# a comment\nbash coreutils\nparlemontier-no-such-package\n' > "$work/one-missing"
out=$(bash "$root/scripts/missing-deps" "$work/one-missing")
[ "$out" = "parlemontier-no-such-package" ] || fail "missing-deps said '$out'"

# Everything present: nothing said, no package tool called.
printf 'bash\ncoreutils\n' > "$work/all-present"
out=$(PATH="$work/bin:$PATH" PM_DEPS_LIST="$work/all-present" bash -c ". '$root/scripts/ensure-deps'; pm_ensure_deps")
[ -z "$out" ] || fail "ensure-deps said '$out' with nothing missing"
[ ! -e "$work/calls" ] || fail "a package tool was called: $(cat "$work/calls")"

# One missing: one line naming it, then install-deps through apt-get.
out=$(PATH="$work/bin:$PATH" PM_DEPS_LIST="$work/one-missing" bash -c ". '$root/scripts/ensure-deps'; pm_ensure_deps")
[ "$out" = "Installing missing packages: parlemontier-no-such-package (scripts/install-deps)" ] || fail "ensure-deps said '$out'"
grep -q '^apt-get install' "$work/calls" || fail "install-deps was not run: $(cat "$work/calls" 2>/dev/null)"
echo "1 passed, 0 failed"
