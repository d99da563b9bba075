#!/usr/bin/env bash
# Runs scripts/check-unity.py on small source trees of two files in one
# folder (a.cpp, then b.cpp) and checks its verdict: passes, or fails with
# the words expected.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/check-unity.py"
# The interpreter itself, found once: a version manager's python3 is a
# script of its own that can take seconds to start on a busy machine.
python=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# what it shows | a.cpp | b.cpp (\n between lines) | expected: ok, or words
# of the failure
cases=(
  'static overloads of one name|namespace kiv {\nstatic int Pick(long v) { return 1; }\n}|namespace kiv {\nstatic int Pick(int v) { return 2; }\n}|kiv::Pick is file-local in more than one file'
  'one name in two anonymous namespaces|namespace kiv {\nnamespace {\nstruct TRow { int a; };\n}\n}|namespace kiv {\nnamespace {\nusing TRow = int;\n}\n}|kiv::TRow is file-local in more than one file'
  'a namespace-scope constant|namespace kiv {\nconstexpr int kRows = 3;\n}|namespace kiv {\nconst char kRows[] = "x";\n}|kiv::kRows is file-local'
  'namespace aliases|namespace kiv {\nnamespace texts = a_texts;\n}|namespace kiv {\nnamespace texts = b_texts;\n}|kiv::texts is file-local'
  'one name in namespaces named after the files|namespace kiv {\nnamespace a_commands {\nnamespace {\nvoid Load() {}\n}\n}\n}|namespace kiv {\nnamespace b_commands {\nnamespace {\nvoid Load() {}\n}\n}\n}|ok'
  'a helper another file calls unqualified|namespace kiv {\nnamespace {\nint Clamp(long v) { return 0; }\n}\n}|namespace kiv {\nint Use() { return Clamp(1); }\n}|kiv::Clamp is called unqualified in'
  'a helper another file calls as a member|namespace kiv {\nnamespace {\nint Clamp(long v) { return 0; }\n}\n}|namespace kiv {\nint T::Clamp(int v) { return v; }\nint T::Use() { return Clamp(1); }\n}|ok'
  'a helper seen only in another namespace|namespace kiv::a {\nstatic int Clamp(long v) { return 0; }\n}|namespace kiv {\nint Use() { return Clamp(1); }\n}|ok'
  'a macro left defined|#define KIV_WIDE inline\nnamespace kiv {}|namespace kiv {\nKIV_WIDE int f() { return 0; }\n}|macro KIV_WIDE is left defined and used in'
  'a macro undefined at the end|#define KIV_ROW(x) x\nint a = KIV_ROW(1);\n#undef KIV_ROW|#define KIV_ROW(x) x + 1\nint b = KIV_ROW(1);\n#undef KIV_ROW|ok'
  'using namespace at namespace scope|namespace kiv {\nusing namespace general;\n}|namespace kiv {}|using namespace at namespace scope'
  'a pointer to const has external linkage|namespace kiv {\nconst TWindow* Owner = nullptr;\n}|namespace kiv {\nconst TWindow* Owner2 = Owner;\nvoid f() { Show(Owner); }\n}|ok'
  'attributes before a helper and on a lambda|namespace kiv {\nnamespace {\n__attribute__((target("ssse3"))) void Row(int* p) {}\n}\n}|namespace kiv {\nvoid f() {\n  auto g = [](int v) __attribute__((always_inline)) { return v; };\n}\n}|ok'
  'an attributed helper another file calls unqualified|namespace kiv {\nnamespace {\n__attribute__((noinline)) int Clamp(long v) { return 0; }\n}\n}|namespace kiv {\nint Use() { return Clamp(1); }\n}|kiv::Clamp is called unqualified in'
  'names in comments and strings|// static int Pick(long);\nconst char* kText = "static int Pick(int);";|/* static int Pick(int); */\nint Pick2();|ok'
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r what a b expected <<<"$entry"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/src/engine/commands"
  printf '%b\n' "$a" >"$tree/src/engine/commands/a.cpp"
  printf '%b\n' "$b" >"$tree/src/engine/commands/b.cpp"
  status=0
  output=$("$python" "$script" "$tree/src" 2>&1) || status=$?
  if [ "$expected" = ok ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL: $what should pass, got: $output"
      failures=$((failures + 1))
    fi
  elif [ "$status" -ne 1 ] || ! grep -qF "$expected" <<<"$output"; then
    echo "FAIL: $what should fail with \"$expected\", got (exit $status): $output"
    failures=$((failures + 1))
  fi
done

# A file listed in cmake/unity-alone.txt is left out.
tree="$work/tree"
rm -rf "$tree"
mkdir -p "$tree/src/graphics/image" "$tree/cmake"
printf 'static int Load(int v) { return v; }\n' >"$tree/src/graphics/image/Blend_AVX2.cpp"
printf 'static int Load(long v) { return 0; }\n' >"$tree/src/graphics/image/Blend_SSE2.cpp"
printf '# the vector variants\ngraphics/image/Blend_AVX2.cpp\n' >"$tree/cmake/unity-alone.txt"
if ! output=$("$python" "$script" "$tree/src" 2>&1); then
  echo "FAIL: a file compiled alone should be left out, got: $output"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "check-unity: all verdicts as expected"
