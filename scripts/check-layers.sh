#!/usr/bin/env bash
# Fails on an #include in src/ that breaks the layering of the subsystems:
#   - a file including a higher layer. Layers from the bottom: platform 0,
#     foundation 1, sound 2, graphics 3, objects 4, screens 5, engine 6; the
#     program block (src/main.cpp) stands on all of them. No upward include
#     is allowed: the system screens reach the engine through the host
#     interface declared in screens/ (screens/KivScreenHost.h), which
#     engine/app implements;
#   - an engine file outside src/engine/app/ including screens/ (only the
#     main window and the engine object talk to the screens);
#   - inside src/engine/, a file including a higher room of the engine.
#     Rooms from the bottom: texts 0, reader 1, eval 2, thread 3, save 4,
#     statements 5, commands 6, app 7. The thread reaches the object-type
#     registry and the save code through declarations it owns
#     (thread/KivObjectTypeRegistry.h, its own save requests), which the
#     rooms above define; the command sets lay out the statements' tables
#     beside their own; statements and commands share the handlers'
#     conventions of thread/KivObjectCommands.h. A file directly in
#     src/engine/, or in a folder there that is no known room, fails;
#   - an outside library's header (SDL, GTK/GDK, X11, FreeType, fontconfig,
#     iconv, dlfcn, GStreamer) outside src/platform/, or in a header of src/platform/
#     (the platform library links them PRIVATE, so its headers must not need
#     them);
#   - a source file in a folder of src/ that is no known layer.
# dll/ (our stand-ins for outside libraries) and tools/ are not checked: they
# are separate programs and libraries that use what they need.
# Each failure names the file and line. Exit 0 with a one-line summary when
# all is well, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(find src -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) |
  LC_ALL=C sort)
if [ "${#files[@]}" -eq 0 ]; then
  echo "check-layers: no source files under src/" >&2
  exit 1
fi

awk '
BEGIN {
  rank["platform"] = 0; rank["foundation"] = 1; rank["sound"] = 2; rank["graphics"] = 3
  rank["objects"] = 4; rank["screens"] = 5; rank["engine"] = 6
  program = 7
  room["texts"] = 0; room["reader"] = 1; room["eval"] = 2; room["thread"] = 3
  room["save"] = 4; room["statements"] = 5; room["commands"] = 6; room["app"] = 7
  failures = 0; includes = 0
}
function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message
  failures++
}
# The layer folder of a path below src/ ("" for a file directly in src/).
function layer_of(path,   parts, n) {
  n = split(path, parts, "/")
  return n > 1 ? parts[1] : ""
}
# The engine room of a path below src/ ("" when it is no engine path or
# sits directly in engine/).
function room_of(path,   parts, n) {
  n = split(path, parts, "/")
  return parts[1] == "engine" && n > 2 ? parts[2] : ""
}
# "a/b/../c" -> "a/c", "a/./b" -> "a/b".
function normalise(path,   parts, n, i, out, k) {
  n = split(path, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    out[++k] = parts[i]
  }
  path = ""
  for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
FNR == 1 {
  file = FILENAME
  sub(/^src\//, "", file)
  folder = file
  if (!sub(/\/[^\/]*$/, "", folder)) folder = ""
  own = layer_of(file)
  if (own == "") own_rank = program
  else if (own in rank) own_rank = rank[own]
  else {
    own_rank = -1
    fail("src/" own "/ is no known layer (platform, foundation, sound, graphics, objects, screens, engine): add it to scripts/check-layers.sh")
  }
  own_room = -1
  if (own == "engine") {
    r = room_of(file)
    if (r in room) own_room = room[r]
    else if (r == "") fail("src/engine/ holds files only in its rooms (texts, reader, eval, thread, save, statements, commands, app)")
    else fail("src/engine/" r "/ is no known room of the engine (texts, reader, eval, thread, save, statements, commands, app): add it to scripts/check-layers.sh")
  }
  in_platform = own == "platform"
  platform_header = in_platform && file ~ /\.(h|hpp)$/
  nfiles++
}
/^[ \t]*#[ \t]*include/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  includes++

  # Outside libraries: only the platform layer, and only in its sources.
  outside = ""
  if (line ~ /^[<"]SDL[^\/]*\.h[>"]/ || line ~ /^[<"]SDL2\//) outside = "SDL"
  else if (line ~ /^[<"](gtk|gdk)\//) outside = "GTK"
  else if (line ~ /^[<"]X11\//) outside = "X11"
  else if (line ~ /^[<"](ft2build\.h|freetype\/|freetype2\/)/ || line ~ /^FT_[A-Z0-9_]+_H/) outside = "FreeType"
  else if (line ~ /^[<"]fontconfig\//) outside = "fontconfig"
  else if (line ~ /^[<"]iconv\.h[>"]/) outside = "iconv"
  else if (line ~ /^[<"]dlfcn\.h[>"]/) outside = "dlfcn"
  else if (line ~ /^[<"](gst|glib|glib-object)\//) outside = "GStreamer"
  if (outside != "") {
    if (!in_platform) fail(outside " header " line " outside src/platform/")
    else if (platform_header) fail(outside " header " line " in a platform header (include it in the .cpp)")
    next
  }

  # Our own headers: "layer/..." from src/, or a path beside the file.
  if (line !~ /^"/) next
  target = line
  sub(/^"/, "", target)
  sub(/".*$/, "", target)
  if (target !~ /\//) next  # beside the including file: the same layer
  first = layer_of(target)
  if (!(first in rank)) {
    # A path relative to the including file ("../x/y.h").
    resolved = normalise((folder == "" ? "" : folder "/") target)
    first = layer_of(resolved)
    if (!(first in rank)) next
    target = resolved
  } else {
    target = normalise(target)
  }
  if (own_rank < 0) next
  if (rank[first] > own_rank) {
    fail(own " (layer " own_rank ") includes " first " (layer " rank[first] "): \"" target "\"")
  } else if (own == "engine" && first == "screens" && file !~ /^engine\/app\//) {
    fail("engine file outside engine/app/ includes the screens: \"" target "\"")
  } else if (own == "engine" && first == "engine" && own_room >= 0) {
    r = room_of(target)
    if (!(r in room)) fail("engine file includes no known room of the engine: \"" target "\"")
    else if (room[r] > own_room)
      fail("engine/" room_of(file) " (room " own_room ") includes engine/" r " (room " room[r] "): \"" target "\"")
  }
}
END {
  if (failures > 0) {
    printf "check-layers: %d layering fault(s)\n", failures
    exit 1
  }
  printf "check-layers: %d files, %d includes, layers in order\n", nfiles, includes
}
' "${files[@]}"
