#!/usr/bin/env bash
# The layers, held by the build and by scripts/check-layers.
#   layers_check.sh <source root> [<build folder>]
# The check passes on the tree as it is, and names the file and line of each kind of line
# against the layers planted in a copy of the tree. With a build folder, a header above a
# layer, planted in a file compiled with that layer's flags, does not compile.
set -euo pipefail
root=$1
build=${2:-}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
check() { python3 "$root/scripts/check-layers" "$work/tree"; }

mkdir "$work/tree"
for top in app host platform devserver tests; do cp -r "$root/$top" "$work/tree/"; done
rm -rf "$work/tree/tests/fixtures"
out=$(check) || fail "the tree itself fails: $out"

# file | line to add | what the check must say
cases=(
  # a relative include is judged by the file it reaches
  'app/session/state.cpp|#include "../ui/theme.h"|session may not include ui'
  'app/speech/voice.cpp|#include "../ui/kit/text.h"|speech may not include ui'
  # a project header named in angle brackets
  'app/session/dates.cpp|#include <app/speech/voice.h>|session may not include speech'
  'app/base/json.cpp|#include <app/session/state.h>|base may not include session'
  # widgets below the UI: through a module folder, or declared forward
  'app/speech/live.h|#include <QtWidgets/QLabel>|speech holds no widgets'
  'app/speech/voice.h|class QWidget;|speech holds no widgets'
  'app/speech/voice.h|QT_FORWARD_DECLARE_CLASS(QWidget)|speech holds no widgets'
  'app/session/state.h|class QWidget* ownerWindow();|session holds no widgets'
  # a Qt Widgets header in quotes: found on the include path when not beside the file
  'app/speech/recording.cpp|#include "QtWidgets/QLabel"|speech holds no widgets'
  'app/speech/live.cpp|#include "QLabel"|speech holds no widgets'
  # a header named by a macro, whatever it names
  'app/session/state.cpp|#include PM_UP|includes PM_UP: name a header in quotes or angle brackets'
  # a call up without the upper header: an inline function of a lower header, which no one
  # below calls, so no link check sees it; a class of a layer above named in passing
  'app/speech/voice.h|namespace ease { double outCubic(double v); } inline double easedLevel(double v) { return ease::outCubic(v); }|declares ease::outCubic of ui: speech may not call up'
  'app/session/state.h|class Navigator* navigatorOf(QObject* o);|declares Navigator of ui: session may not reach up'
  # a screen calls nothing of the entry and root (app/main.cpp, app/gate.*, app/probes*)
  'app/screens/today/home.cpp|namespace probes { void install(QApplication& app, QWidget* view); }|declares probes::install of the entry: screens may not call up'
  'app/screens/settings/settings.cpp|extern "C" bool parlemontier_app_main(platform::Registry* registry, QWidget* view);|declares parlemontier_app_main of the entry'
  'app/screens/frame/shell.cpp|class Gate* gateOf(QWidget* w);|declares Gate of the entry: screens may not reach up'
  # inside the UI
  'app/ui/theme.cpp|#include "app/ui/kit/toast.h"|the theme is under the rest of the UI'
  'app/ui/kit/choices.cpp|#include "app/session/state.h"|the kit takes nothing from the session'
  'app/ui/kit/chip.cpp|#include "app/base/api.h"|the kit makes no server call: a failure'"'"'s sentence is in app/base/errors.h'
  'app/ui/kit/image.cpp|#include <QNetworkReply>|the kit makes no server call'
  'app/ui/kit/busy_key.cpp|static const QString kServer = Api::I().base();|the kit makes no server call'
  # screen areas, each game one of its own
  'app/screens/review/review.cpp|#include "app/screens/lessons/lessons.h"|the review screens include the lessons screens only through Nav'
  'app/screens/games/taxi/taxi.cpp|#include "app/screens/games/runner/runner.h"|the games/taxi screens include the games/runner screens only through Nav'
  'app/screens/games/sniper/sniper.cpp|#include "../gender/gender.h"|the games/sniper screens include the games/gender screens only through Nav'
  # the other folders
  'platform/registry.h|#include "app/base/json.h"|the platform interfaces include nothing of the rest'
  'devserver/server.cpp|#include "../app/base/json.h"|names app/base/json.h by a relative path'
  'host/engine_view.cpp|#include "app/gate.h"|the host reaches App only through app/entry.h'
  'tests/ui/tst_theme.cpp|#include "../../app/ui/theme.h"|names app/ui/theme.h by a relative path'
)
passed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line why <<<"$c"
  [ -f "$work/tree/$file" ] || fail "$file: no such file in the tree"
  cp "$work/tree/$file" "$work/saved"
  printf '%s\n' "$line" >> "$work/tree/$file"
  at=$(wc -l < "$work/tree/$file")
  if out=$(check); then fail "$file: '$line' passed the check"; fi
  grep -q "^$file:$at: .*$why" <<<"$out" || fail "$file: expected '$file:$at: … $why', got: $out"
  [ "$(grep -c . <<<"$out")" = 2 ] || fail "$file: more than the planted line named: $out"
  cp "$work/saved" "$work/tree/$file"
  passed=$((passed + 1))
done
# What the layers may do: a failure's sentence in the kit, Nav and the shared pieces in a
# screen, the games' shared pieces in a game, the game table opening every game.
printf '#include "app/base/errors.h"\nQString pmSentence(const std::exception_ptr& e) { return failureText(e); }\n' >> "$work/tree/app/ui/kit/chip.cpp"
printf '#include "app/screens/frame/nav.h"\n#include "app/screens/activity/result.h"\n' >> "$work/tree/app/screens/review/review.cpp"
printf '#include "app/screens/games/play_page.h"\n' >> "$work/tree/app/screens/games/taxi/taxi.cpp"
printf '#include "app/screens/games/taxi/taxi.h"\n' >> "$work/tree/app/screens/games/registry.cpp"
out=$(check) || fail "what the layers allow was refused: $out"
passed=$((passed + 1))

if [ -n "$build" ]; then
  # compile <target> [<object>]: $work/planted.cpp with the target's flags, taken from the
  # build (to an object, or only checked).
  compile() {
    python3 - "$build/compile_commands.json" "$1" "$work/planted.cpp" "${2:-}" <<'PY'
import json, shlex, subprocess, sys
commands, target, planted, obj = sys.argv[1:]
for entry in json.load(open(commands)):
    if f"/{target}.dir/" not in entry.get("output", entry["command"]):
        continue
    args = shlex.split(entry["command"])
    if "ccache" in args[0]:
        args = args[1:]
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD") or a == entry["file"]:
            continue
        kept.append(a)
    out = ["-c", "-o", obj] if obj else ["-fsyntax-only"]
    sys.exit(subprocess.run(kept + out + ["-x", "c++", planted], cwd=entry["directory"]).returncode)
print(f"no compile command of {target}")
sys.exit(2)
PY
  }
  # target | line | whether it compiles: the layer's own flags, taken from the build.
  compiles=(
    'pm-layer-session|#include "app/speech/voice.h"|no'
    'pm-layer-speech|#include "app/ui/kit/text.h"|no'
    'pm-layer-ui|#include "app/screens/frame/nav.h"|no'
    'pm-layer-base|#include <QWidget>|no'
    'pm-layer-speech|#include <QLabel>|no'
    'parlemontier-host-services|#include "app/base/api.h"|no'
    'parlemontier-devserver|#include "app/base/json.h"|no'
    'pm-layer-session|#include "app/base/origins.h"|yes'
  )
  for c in "${compiles[@]}"; do
    IFS='|' read -r target line expect <<<"$c"
    printf '%s\n' "$line" > "$work/planted.cpp"
    if compile "$target" > "$work/compile.log" 2>&1; then got=yes; else got=no; fi
    if [ "$got" != "$expect" ]; then fail "$target: '$line' compiled: $got, expected $expect: $(head -c 600 "$work/compile.log")"; fi
    if [ "$got" = no ]; then grep -q "No such file\|no compile command" "$work/compile.log" || fail "$target: '$line': $(head -c 600 "$work/compile.log")"; grep -q "no compile command" "$work/compile.log" && fail "$target: $(cat "$work/compile.log")"; fi
    passed=$((passed + 1))
  done
  # A call from a screen into the entry and root links into the App library beside them; the
  # screens' link check refuses it and names the line of the call (its command read from
  # Ninja's build file, which other generators do not write).
  if [ -f "$build/build.ninja" ]; then
    printf 'class QApplication;\nclass QWidget;\nnamespace probes {\nvoid install(QApplication& app, QWidget* view);\n}\nvoid planted(QApplication& app) { probes::install(app, nullptr); }\n' > "$work/planted.cpp"
    compile pm-layer-screens "$work/planted.o" > "$work/compile.log" 2>&1 || fail "the planted call: $(head -c 600 "$work/compile.log")"
    link=$(cd "$build" && ninja -t commands app/link-checks/libpm-link-check-screens.so | tail -n 1)
    link=${link#: && }; link=${link% && :}
    link=${link/ -o app\/link-checks\/libpm-link-check-screens.so / -o $work/linked.so $work/planted.o }
    if (cd "$build" && eval "$link") > "$work/link.log" 2>&1; then fail "a screen's call into app/probes.h linked"; fi
    grep -q "planted.cpp:6: .*undefined reference to .probes::install" "$work/link.log" || fail "the screens' link check: $(head -c 600 "$work/link.log")"
    passed=$((passed + 1))
  fi
fi
echo "$passed passed, 0 failed"
