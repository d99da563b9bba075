#!/usr/bin/env bash
# Runs scripts/check-layers.sh on small source trees of one file each and
# checks its verdict: passes, or fails naming the file and the line of the
# include at fault.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file | the include on its third line | the line a failure names (a
# folder fault is reported at the file's first line) | expected: ok, or
# the failure's words
cases=(
  "engine/save/KivSave.cpp|engine/thread/KivScript.h||ok"
  "engine/thread/KivScript.cpp|engine/save/KivSave.h|3|engine/thread (room 3) includes engine/save (room 4)"
  "engine/thread/KivScript.cpp|engine/commands/Sets.h|3|engine/thread (room 3) includes engine/commands (room 6)"
  "engine/thread/KivScript.cpp|../statements/Groups.h|3|engine/thread (room 3) includes engine/statements (room 5)"
  "engine/statements/Groups.h|engine/commands/Common.h|3|engine/statements (room 5) includes engine/commands (room 6)"
  "engine/commands/Sets.cpp|engine/statements/Tables.h||ok"
  "engine/commands/dat.cpp|engine/save/KivSaveData.h||ok"
  "engine/save/KivSave.cpp|engine/commands/Sets.h|3|engine/save (room 4) includes engine/commands (room 6)"
  "engine/eval/Calc.cpp|engine/reader/Reader.h||ok"
  "engine/reader/Reader.cpp|engine/eval/Calc.h|3|engine/reader (room 1) includes engine/eval (room 2)"
  "engine/reader/Reader.cpp|engine/texts/EngineTexts.h||ok"
  "engine/texts/Texts.cpp|engine/reader/Reader.h|3|engine/texts (room 0) includes engine/reader (room 1)"
  "engine/commands/sys.cpp|engine/app/KivSystem.h|3|engine/commands (room 6) includes engine/app (room 7)"
  "engine/app/KivSystem.cpp|engine/commands/Sets.h||ok"
  "engine/app/KivSystem.cpp|engine/widgets/Widget.h|3|includes no known room of the engine"
  "engine/widgets/Widget.cpp|foundation/uMisc.h|1|src/engine/widgets/ is no known room"
  "engine/Loose.cpp|foundation/uMisc.h|1|src/engine/ holds files only in its rooms"
  "foundation/uMisc.cpp|engine/thread/KivScript.h|3|foundation (layer 1) includes engine (layer 6)"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file include line expected <<<"$entry"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/scripts" "$tree/src/$(dirname "$file")"
  cp "$script" "$tree/scripts/check-layers.sh"
  printf '// a file\n#pragma once\n#include "%s"\n' "$include" >"$tree/src/$file"
  status=0
  output=$(bash "$tree/scripts/check-layers.sh" 2>&1) || status=$?
  if [ "$expected" = ok ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL: $file including $include should pass, got: $output"
      failures=$((failures + 1))
    fi
    continue
  fi
  if [ "$status" -ne 1 ] || ! grep -qF "src/$file:$line: " <<<"$output" || ! grep -qF "$expected" <<<"$output"; then
    echo "FAIL: $file including $include should fail at line $line with \"$expected\", got (exit $status): $output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "check-layers: all verdicts as expected"
