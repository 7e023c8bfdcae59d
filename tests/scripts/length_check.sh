#!/usr/bin/env bash
# The length of App's functions, held by scripts/check-length.
#   length_check.sh <source root>
# The check passes on the tree as it is; in a copy, a function planted with 100 lines from its
# signature to its brace passes and one with 101 is named by file and line, at the margin and
# as a member defined in its class.
set -euo pipefail
root=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
check() { python3 "$root/scripts/check-length" "$work/tree"; }

mkdir "$work/tree"
cp -r "$root/app" "$work/tree/"
out=$(check) || fail "the tree itself fails: $out"

# plant <file> <indent> <lines>: a function of that many lines, its signature first (with a
# lambda and a block inside, whose braces are not its own).
plant() {
  local file=$1 indent=$2 lines=$3 i
  {
    if [ -n "$indent" ]; then echo "class Planted {"; fi
    echo "${indent}int planted(int a,"
    echo "${indent}            int b) {"
    echo "${indent}    auto add = [](int x) {"
    echo "${indent}        return x + 1;"
    echo "${indent}    };"
    for ((i = 7; i < lines; i++)); do echo "${indent}    a = add(a) + b;"; done
    echo "${indent}    return a;"
    echo "${indent}}"
    if [ -n "$indent" ]; then echo "};"; fi
  } >> "$work/tree/$file"
}
# file | indent | lines | whether the check refuses it
cases=(
  'app/screens/today/home.cpp||100|no'
  'app/screens/today/home.cpp||101|yes'
  'app/ui/kit/chip.h|    |100|no'
  'app/ui/kit/chip.h|    |101|yes'
)
passed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file indent lines refused <<<"$c"
  cp "$work/tree/$file" "$work/saved"
  at=$(($(wc -l < "$work/tree/$file") + 1 + ${#indent} / 4))
  plant "$file" "$indent" "$lines"
  if out=$(check); then got=no; else got=yes; fi
  [ "$got" = "$refused" ] || fail "$file: a function of $lines lines refused: $got, expected $refused: $out"
  if [ "$got" = yes ]; then
    grep -q "^$file:$at: $lines lines from signature to brace" <<<"$out" || fail "$file: expected '$file:$at: $lines lines …', got: $out"
    [ "$(grep -c . <<<"$out")" = 2 ] || fail "$file: more than the planted function named: $out"
  fi
  cp "$work/saved" "$work/tree/$file"
  passed=$((passed + 1))
done
echo "$passed passed, 0 failed"
