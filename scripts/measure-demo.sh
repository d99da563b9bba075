#!/usr/bin/env bash
# Measures the real program's performance figures on the bundled demo, under
# the X display of the run (e.g. xvfb-run -n 99 -s "-screen 0 1280x1024x24"
# bash scripts/measure-demo.sh [build-folder]):
#   start-up      launch to the title's first frame, warm and with the start's
#                 files dropped from the page cache (bench_start_up)
#   static scene  the whole program's processor time over 10 s, and the
#                 pictures it showed, on the title (music playing) and on the
#                 first scene's fully shown message (music playing)
#   frame work    the engine's work per frame (KIV_FRAME_LOG: the time a frame
#                 took and the processor time it used) while the demo's
#                 first scene fades its character in and types, and on a small
#                 game that types while a sprite moves (bench/typing_game)
#   memory        the demo run's peak resident size (/usr/bin/time -v)
# Pictures shown are counted by the start-up probe (SDL_RenderPresent calls).
# Sound goes to SDL's dummy driver (scripts/env.sh), which takes it at real
# time from SDL's audio thread as a real device would; on a machine with a
# sound server, KIV_MEASURE_AUDIODRIVER=pulseaudio (or pipewire, alsa)
# measures with the driver players get.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
: "${DISPLAY:?run under an X display, e.g. xvfb-run -n 99 -s \"-screen 0 1280x1024x24\" $0}"
# shellcheck source=scripts/env.sh
source scripts/env.sh
[ -z "${KIV_MEASURE_AUDIODRIVER:-}" ] || export SDL_AUDIODRIVER=$KIV_MEASURE_AUDIODRIVER
probe=$build/bench/libkiv_start_probe.so
for need in "$build/kiv" "$probe" "$build/demo/GameData" "$build/fixtures/typing_game/GameData"; do
  [ -e "$need" ] || { echo "measure-demo: $need is missing (build first)" >&2; exit 1; }
done
ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/kiv_measure_XXXXXX)
runner=0
pid=
finish() {
  # The program first (SDL turns SIGTERM into a quit), then what ran it.
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ "$runner" -gt 0 ]; then wait "$runner" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

# Launches the program on a game folder with the probe and the frame log;
# sets runner (the /usr/bin/time process), pid (the program) and window.
launch() {
  local game=$1 name=$2
  rm -f "$work/frames.txt" "$work/presents.txt"
  LD_PRELOAD=$probe KIV_PRESENT_COUNT_FILE=$work/presents.txt KIV_FRAME_LOG=$work/frames.txt \
    /usr/bin/time -v -o "$work/time.txt" timeout -k 5 300 "$build/kiv" "$game" >"$work/out.txt" 2>&1 &
  runner=$!
  pid=
  for _ in $(seq 100); do
    pid=$(pgrep -f "^$build/kiv $game\$" || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "measure-demo: the program did not start" >&2; cat "$work/out.txt" >&2; exit 1; }
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name "^$name" | head -n 1)
}
ends() {
  kill -TERM "$pid"
  wait "$runner" || true
  runner=0
  pid=
}
presents() { cat "$work/presents.txt" 2>/dev/null || echo 0; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Each thread's id, name and processor ticks, a line each.
thread_ticks() {
  local task
  for task in /proc/"$pid"/task/*; do
    echo "$(basename "$task") $(cat "$task/comm") $(awk '{print $14 + $15}' "$task/stat")"
  done 2>/dev/null
}
frames_logged() { wc -l 2>/dev/null <"$work/frames.txt" || echo 0; }
# Waits (at most Limit seconds) until no picture was shown for 2 s; sets
# drawn to the frames logged when the last picture was seen (read every
# 0.1 s). A resting engine logs no frame while nothing changes, one that
# draws every frame logs the unchanged ones too: the frames up to the last
# picture are the same in both.
settle() {
  local limit=$1 last now quiet=0
  last=$(presents)
  drawn=$(frames_logged)
  for _ in $(seq $((limit * 10))); do
    sleep 0.1
    now=$(presents)
    if [ "$now" = "$last" ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 20 ] && return 0
    else
      quiet=0
      last=$now
      drawn=$(frames_logged)
    fi
  done
  echo "  (still showing new pictures after ${limit} s)"
}
# The processor share of the whole program and the pictures shown over 10 s.
static_scene() {
  local label=$1 t0 t1 p0 p1
  t0=$(cpu_ticks)
  p0=$(presents)
  thread_ticks >"$work/threads0.txt"
  sleep 10
  t1=$(cpu_ticks)
  p1=$(presents)
  thread_ticks >"$work/threads1.txt"
  awk -v t=$((t1 - t0)) -v hz="$ticks_per_second" -v p=$((p1 - p0)) -v l="$label" \
    'BEGIN { printf "  %-34s %5.2f %% of one core, %d pictures shown in 10 s\n", l, 100 * t / hz / 10, p }'
  # The share of each thread (the first is the window's: frames and input).
  awk -v hz="$ticks_per_second" 'NR == FNR { before[$1] = $3; next }
    { printf "%s%s %.2f %%", (FNR > 1 ? ", " : "    threads: "), $2, 100 * ($3 - before[$1]) / hz / 10 }
    END { print "" }' "$work/threads0.txt" "$work/threads1.txt"
}
# Median, 95th percentile and largest of the frame log's lines From..To:
# the time each frame took, and the processor time it used (which other
# programs on a busy machine do not stretch).
frame_work() {
  local label=$1 from=$2 to=$3 column
  if [ ! -s "$work/frames.txt" ] || [ "$to" -lt "$from" ]; then
    printf "  %-34s no frames logged (KIV_FRAME_LOG)\n" "$label"
    return
  fi
  printf "  %s\n" "$label"
  for column in 1 2; do
    sed -n "${from},${to}p" "$work/frames.txt" | awk -v c="$column" '{ print $c }' | sort -n |
      awk -v l="$([ "$column" = 1 ] && echo elapsed || echo processor)" '
      { v[NR] = $1 }
      END {
        if (NR == 0) exit
        printf "    %-10s %d frames: median %.3f ms, 95th %.3f ms, largest %.3f ms\n", l, NR,
               v[int((NR + 1) / 2)] / 1000, v[int(NR * 0.95 + 0.999)] / 1000, v[NR] / 1000
      }'
  done
}

echo "start-up (launch to the title's first frame):"
if [ -x "$build/bench_start_up" ]; then
  "$build/bench_start_up" --benchmark_filter='start_up/' 2>/dev/null | grep '^start_up' |
    sed -E 's/^start_up\/([a-z_]+)\/[^ ]* +[0-9]+ ms +[0-9]+ ms +1 /  \1: /'
else
  echo "  bench_start_up was not built (Google Benchmark missing)"
fi

echo "demo (sound through SDL's $SDL_AUDIODRIVER driver):"
mkdir -p "$work/demo"
cp -r "$build/demo/GameData" "$work/demo/"
launch "$work/demo" "kiv demo"
settle 30
static_scene "title, music playing:"
# The first button starts the first scene; its frames are logged from here.
clicked=$(($(frames_logged) + 1))
xdotool mousemove --window "$window" 400 332 click 1 mousemove --window "$window" 780 20
settle 30
frame_work "first scene fading in and typing:" "$clicked" "$drawn"
static_scene "message shown, music playing:"
ends
maxrss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
echo "  peak memory of the run:            $((maxrss / 1024)) MiB ($maxrss KiB maximum resident)"

echo "typing game (bench/typing_game):"
launch "$build/fixtures/typing_game" "kiv typing bench"
for i in $(seq 300); do
  [ "$(frames_logged)" -ge 440 ] && break
  [ -s "$work/frames.txt" ] || [ "$i" -lt 50 ] || break
  sleep 0.1
done
frame_work "typing with a moving sprite:" 41 440
ends
