#!/usr/bin/env bash
# The layering check of scripts/test: it passes on the tree as it is, and names the file and
# line of an include planted against the layers, one of each kind, in a copy of the tree.
set -euo pipefail
root=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
check() { python3 "$root/scripts/check-layers" "$work/tree"; }

cp -r "$root/app" "$root/host" "$root/platform" "$work/" 2>/dev/null || true
mkdir "$work/tree" && mv "$work/app" "$work/host" "$work/platform" "$work/tree/"
out=$(check) || fail "the tree itself fails: $out"

# file, line to add, what the check must say
cases=(
  'app/session/state.cpp|#include "app/speech/voice.h"|session may not include speech'
  'app/speech/voice.cpp|#include "app/ui/kit/text.h"|speech may not include ui'
  'app/base/json.cpp|#include "app/session/state.h"|base may not include session'
  'app/ui/navigator.cpp|#include "app/screens/frame/nav.h"|ui may not include screens'
  'app/speech/live.h|#include <QLabel>|speech holds no widgets'
  'app/ui/theme.cpp|#include "app/ui/kit/toast.h"|the theme is under the rest of the UI'
  'app/ui/kit/choices.cpp|#include "app/session/state.h"|the kit takes nothing from the session'
  'app/ui/kit/chip.cpp|#include "app/base/api.h"|the kit includes app/base/api.h only for ApiError and failureText'
  'app/ui/kit/image.cpp|#include <QNetworkReply>|the kit makes no server call'
  'app/screens/review/review.cpp|#include "app/screens/lessons/lessons.h"|the review screens include the lessons screens only through Nav'
  'host/engine_view.cpp|#include "app/main.h"|the host reaches App only through app/entry.h'
)
passed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line why <<<"$c"
  cp "$work/tree/$file" "$work/saved"
  printf '%s\n' "$line" >> "$work/tree/$file"
  at=$(wc -l < "$work/tree/$file")
  if out=$(check); then fail "$file: '$line' passed the check"; fi
  grep -qxF "$file:$at: includes $(sed -E 's/^#include [<"]([^>"]+)[>"]$/\1/' <<<"$line"): $why" <<<"$out" \
    || fail "$file: expected '$file:$at: … $why', got: $out"
  cp "$work/saved" "$work/tree/$file"
  passed=$((passed + 1))
done
# The kit calls no server, even through the header it may include for a failure's sentence.
file=app/ui/kit/busy_key.cpp
cp "$work/tree/$file" "$work/saved"
printf '%s\n' 'static const QString kServer = Api::I().base();' >> "$work/tree/$file"
at=$(wc -l < "$work/tree/$file")
if out=$(check); then fail "$file: a call of Api passed the check"; fi
grep -qxF "$file:$at: uses Api: the kit makes no server call" <<<"$out" || fail "$file: expected '$file:$at: uses Api …', got: $out"
cp "$work/saved" "$work/tree/$file"
# ... but it may read a failure's sentence there.
cp "$work/tree/app/ui/kit/chip.cpp" "$work/saved"
printf '#include "app/base/api.h"\nQString pmSentence(const std::exception_ptr& e) { return failureText(e); }\n' >> "$work/tree/app/ui/kit/chip.cpp"
out=$(check) || fail "a failure's sentence in the kit was refused: $out"
cp "$work/saved" "$work/tree/app/ui/kit/chip.cpp"
# A screen may open another area through Nav and use the shared activity pieces.
printf '#include "app/screens/frame/nav.h"\n#include "app/screens/activity/result.h"\n' >> "$work/tree/app/screens/review/review.cpp"
out=$(check) || fail "Nav or the activity pieces were refused: $out"
echo "$((passed + 4)) passed, 0 failed"
