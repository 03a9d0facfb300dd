#!/usr/bin/env bash
# Tests the Windows build under Wine, as a user meets it:
#  - the test programs built for Windows, through Wine (ctest in the build);
#  - the portable zip's marrowtune.exe joins real files from the command line
#    (copied and re-encoded, and to .m4b with chapters), checked by decoding
#    them here; a killed join leaves the earlier output, and nothing stays
#    in TEMP once the next join has run;
#  - the window opens under Xvfb at the designed size;
#  - the installer installs silently into a fresh prefix, the installed
#    program joins, and the uninstaller removes it.
# Usage: scripts/test-windows.sh [build-dir] [--screenshot PNG]
#   (after scripts/build-windows.sh; --screenshot also keeps a picture of the
#   window with the samples loaded)
set -euo pipefail
cd "$(dirname "$0")/.."

# Inside Xvfb: the window opens at the designed size (536 x 380 at 96 dpi for
# the form, below the menu bar); SHOT, when set, keeps a picture of it.
if [ "${1:-}" = --inside-xvfb ]; then
  exe=$2 samples=$3
  wine "$exe" "$samples" >/dev/null 2>&1 &
  pid=$!
  # Looked for again and again: a search that meets a window Wine destroys
  # meanwhile (its start-up windows) ends in an X error rather than waiting.
  window=
  for i in $(seq 1 240); do
    window=$(xdotool search --onlyvisible --name '^Marrowtune$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { echo "the window did not open"; kill "$pid" 2>/dev/null; exit 1; }
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window: ${WIDTH}x${HEIGHT}"
  status=0
  if [ -n "${FIT:-}" ]; then
    # On a screen too small for the designed size at its scale, the window
    # opens at its least size (nothing remembered): within the screen.
    screen_w=${FIT%x*} screen_h=${FIT#*x}
    [ "$WIDTH" -le "$screen_w" ] && [ "$HEIGHT" -le "$screen_h" ] || status=1
  else
    [ "$WIDTH" = 536 ] && [ "$HEIGHT" -ge 380 ] && [ "$HEIGHT" -le 420 ] || status=1
  fi
  if [ -n "${SHOT:-}" ]; then
    ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 \
      -video_size "${WIDTH}x${HEIGHT}" -i "${DISPLAY}+${X},${Y}" -frames:v 1 "$SHOT"
    echo "wrote $SHOT"
  fi
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit $status
fi

build=${1:-build-win}
screenshot=
[ "${2:-}" = --screenshot ] && screenshot=$(realpath -m "$3")
zip=$(realpath "$(ls "$build"/marrowtune-*-win64.zip | head -n 1)")
setup=$(ls "$build"/marrowtune-*-win64-setup.exe | head -n 1)

work=$(mktemp -d /var/tmp/marrowtune-wine.XXXXXX)
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A fresh prefix: nothing of an earlier run or of the user's own.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
pass() { echo "ok: $*"; }
t=$SECONDS
wineboot --init >/dev/null 2>&1
echo "test-windows: Wine prefix ready in $((SECONDS - t)) s"

# 1. The test programs, through Wine with the offscreen platform. Each
# writes its Qt Test log to tests/NAME.log in the build; a failed one's log
# is shown. A failure fails the run. Only a program that ran out of time is
# run once more, alone (under Wine a program has been seen, rarely, to hang
# until its time ran out); if it passes then, the run's last lines name it
# as flaky, so that it is mended rather than forgotten.
flaky=()
failed_names() {  # failed_names CTEST-LOG [KIND-PATTERN]: the programs that failed (so), one a line
  sed -n '/The following tests FAILED/,$p' "$1" |
    grep -E "[0-9]+ - tst_[a-z_]+ \\((${2:-[^)]*})\\)" | grep -oE 'tst_[a-z_]+' || true
}
failed_logs() {  # failed_logs CTEST-LOG: the logs of the programs that failed
  local name
  for name in $(failed_names "$1"); do
    echo "--- $name's log:" >&2
    cat "$build/tests/$name.log" >&2 2>/dev/null || echo "(no log)" >&2
  done
}
if ctest --test-dir "$build" --output-on-failure >"$work/ctest.log" 2>&1; then
  pass "test programs: $(grep -o '[0-9]*% tests passed.*' "$work/ctest.log" | head -n 1)"
else
  cat "$work/ctest.log" >&2
  failed_logs "$work/ctest.log"
  timed_out=$(failed_names "$work/ctest.log" Timeout | tr '\n' ' ')
  others=$(failed_names "$work/ctest.log" | { grep -vxF -f <(failed_names "$work/ctest.log" Timeout; echo '-') || true; } |
    tr '\n' ' ')
  if [ -n "${others// /}" ] || [ -z "${timed_out// /}" ]; then
    fail "test programs: ${others:-see the log above} failed"
  else
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
    pattern="^($(echo $timed_out | tr ' ' '|'))\$"
    if ctest --test-dir "$build" -R "$pattern" --output-on-failure >"$work/ctest2.log" 2>&1; then
      pass "test programs: all passed, $timed_out on a second run after a timeout"
      for name in $timed_out; do flaky+=("flaky: $name (timed out once, passed on the second run)"); done
    else
      fail "test programs: $timed_out timed out, and failed again: $(grep -E 'tests passed' "$work/ctest2.log")"
      cat "$work/ctest2.log" >&2
      failed_logs "$work/ctest2.log"
    fi
  fi
fi

# The program's icon holds the sizes Explorer, the taskbar and the Start menu
# draw at 100 to 150 % (an ICO lists its images' widths at bytes 6 + 16k; 0
# is 256).
ico=$build/icons/marrowtune.ico
count=$(od -An -tu2 -j4 -N2 "$ico" | tr -d ' ')
widths=$(for k in $(seq 0 $((count - 1))); do
  width=$(od -An -tu1 -j$((6 + 16 * k)) -N1 "$ico" | tr -d ' ')
  echo -n " $([ "$width" = 0 ] && echo 256 || echo "$width")"
done)
missing=$(for size in 16 20 24 32 48 256; do
  [[ "$widths " == *" $size "* ]] || echo -n "$size "
done)
[ -z "$missing" ] && pass "the icon has the sizes:$widths" || fail "the icon lacks the sizes $missing(it has:$widths)"

(cd "$work" && unzip -q "$zip")
app=$(ls -d "$work"/marrowtune-*-win64)
exe=$app/marrowtune.exe
# What is shipped carries no debug sections (they were more than half of it).
debug=$(find "$app" -iname '*.dll' -o -iname '*.exe' | while read -r binary; do
  sections=$(x86_64-w64-mingw32-objdump -h "$binary")
  if [[ "$sections" == *" .debug_"* ]]; then echo -n "${binary##*/} "; fi
done)
[ -z "$debug" ] && pass "no debug sections in the shipped files ($(du -sm "$app" | cut -f1) MB)" ||
  fail "debug sections in $debug"
temp_unix=$work/temp
mkdir -p "$temp_unix" "$work/in" "$work/out"
temp_win=$(winepath -w "$temp_unix")
# Wine gives a program the prefix's TEMP, not the one of the shell that
# starts it: the prefix's own is set to this run's folder.
for variable in TEMP TMP; do
  wine reg add 'HKCU\Environment' /v "$variable" /t REG_EXPAND_SZ /d "$temp_win" /f >/dev/null 2>&1
done
timeout 30 wineserver -w 2>/dev/null || true
run() {  # run EXE ARGS...: the program as a Windows user starts it, TEMP this run's own
  local program=$1; shift
  TEMP="$temp_win" TMP="$temp_win" wine "$program" "$@"
}

# Inputs: AAC of one kind (joined by copying) and a mix (re-encoded).
tone() { ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$1:sample_rate=44100:duration=$2" -ac 1 "${@:3}"; }
tone 440 2 -c:a aac "$work/in/one.aac"
tone 550 3 -c:a aac "$work/in/two with blank.aac"
tone 660 2 -ar 48000 -c:a aac -metadata title="Third part" "$work/in/thrée.m4a"
tone 300 240 -ar 48000 -c:a aac "$work/in/long.m4a"
for picture in cover.jpg cover.png; do
  ffmpeg -nostdin -v error -y -f lavfi -i color=c=teal:s=64x64 -frames:v 1 "$work/in/$picture"
done
decoded_seconds() {
  ffmpeg -nostdin -v error -i "$1" -f s16le -ac 1 -ar 44100 - | wc -c | awk '{ printf "%.2f", $1 / 88200 }'
}
about() {  # about VALUE EXPECTED TOLERANCE
  awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(v >= e - t && v <= e + t) }'
}
win() {  # win PATH: its Windows form; Wine's server may be ending a killed program's session, so it is asked again
  local path i
  for i in 1 2 3 4 5; do
    path=$(winepath -w "$1" 2>/dev/null) && [ -n "$path" ] && { printf '%s\n' "$path"; return 0; }
    sleep 1
  done
  echo "test-windows: winepath gave no Windows path for $1" >&2
  return 1
}
temp_is_empty() {  # temp_is_empty WHAT
  local left
  left=$(find "$temp_unix" -mindepth 1 | head -n 5)
  [ -z "$left" ] && pass "TEMP is empty $1" || fail "left in TEMP $1: $left"
}

# 2. Copied: two ADTS inputs of one kind.
join_copied() {  # join_copied EXE OUT-DIR WHAT
  if run "$1" --join --output "$(win "$2")" "$(win "$work/in/one.aac")" "$(win "$work/in/two with blank.aac")" \
       >"$work/log1" 2>&1; then
    s=$(decoded_seconds "$2/joined.aac")
    about "$s" 5 0.1 && grep -q "its frames copied" "$work/log1" && pass "$3 copied join: $s s" ||
      fail "$3 copied join: $s s; $(cat "$work/log1")"
  else
    fail "$3 copied join failed: $(cat "$work/log1")"
  fi
}
join_copied "$exe" "$work/out" "zip:"

# 3. Re-encoded: rates differ; into an audiobook with a chapter per file and
# a JPEG cover.
cover_of() { ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$1"; }
if run "$exe" --join --format m4b --cover "$(win "$work/in/cover.jpg")" --output "$(win "$work/out")" \
     "$(win "$work/in/one.aac")" "$(win "$work/in/thrée.m4a")" >"$work/log2" 2>&1; then
  s=$(decoded_seconds "$work/out/joined.m4b")
  chapters=$(ffprobe -v error -show_chapters -of csv=p=0 "$work/out/joined.m4b" | wc -l)
  titles=$(ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 "$work/out/joined.m4b" | tr '\n' '|')
  cover=$(cover_of "$work/out/joined.m4b")
  about "$s" 4 0.15 && [ "$chapters" = 2 ] && [ "$titles" = "one|Third part|" ] && [ "$cover" = mjpeg ] &&
    pass "zip: audiobook: $s s, chapters $titles, cover $cover" ||
    fail "zip: audiobook: $s s, $chapters chapters ($titles), cover $cover"
else
  fail "zip: audiobook join failed: $(cat "$work/log2")"
fi
# Copied into a book named after its title, with a PNG cover.
if run "$exe" --join --format m4b --title "A Book: Part 1" --cover "$(win "$work/in/cover.png")" \
     --output "$(win "$work/out")" "$(win "$work/in/one.aac")" "$(win "$work/in/two with blank.aac")" \
     >"$work/log2" 2>&1; then
  book="$work/out/A Book_ Part 1.m4b"
  title=$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 "$book" 2>/dev/null)
  cover=$(cover_of "$book" 2>/dev/null)
  [ "$title" = "A Book: Part 1" ] && [ "$cover" = png ] && grep -q "its frames copied" "$work/log2" &&
    pass "zip: a titled book: \"$(basename "$book")\", cover $cover" ||
    fail "zip: a titled book: title '$title', cover '$cover'; $(cat "$work/log2")"
  rm -f "$book"
else
  fail "zip: a titled book failed: $(cat "$work/log2")"
fi
# A re-encode long enough to be shared by two encoders, their frames spliced.
if run "$exe" --join --format m4b --reencode --jobs 2 --output "$(win "$work/out")" "$(win "$work/in/long.m4a")" \
     "$(win "$work/in/one.aac")" >"$work/log2" 2>&1; then
  s=$(decoded_seconds "$work/out/joined.m4b")
  starts=$(ffprobe -v error -show_entries chapter=start_time -of csv=p=0 "$work/out/joined.m4b" | tr '\n' '|')
  # 240 s, then the ADTS file's 2 s with the priming its frames hold.
  about "$s" 242.05 0.03 && [ "$starts" = "0.000000|240.000000|" ] &&
    pass "zip: two encoders at once: $s s, chapters at $starts" ||
    fail "zip: two encoders at once: $s s, chapters at $starts"
else
  fail "zip: two encoders at once failed: $(cat "$work/log2")"
fi
temp_is_empty "after the joins"

# 4. Stopped joins: the earlier output stays as it was. The program is the
# process the script started (Wine runs it in that process); its encoder is
# the one placed in this run's own TEMP, known by its ids from then on.
encoder_ids() {  # encoder_ids: the ids of the encoder this run's join placed
  pgrep -f -- "$(basename "$work").*marrowtune-join-.*ffmpeg\.exe" || true
}
any_alive() { local id; for id in "$@"; do kill -0 "$id" 2>/dev/null && return 0; done; return 1; }
stopped_join() {  # stopped_join SIGNAL WHAT
  printf 'an earlier book' >"$work/out/joined.m4b"
  TEMP="$temp_win" TMP="$temp_win" wine "$exe" --join --format m4b --reencode --output "$(win "$work/out")" \
    "$(win "$work/in/long.m4a")" "$(win "$work/in/one.aac")" >"$work/log3" 2>&1 &
  local pid=$! i encoder=()
  for i in $(seq 1 300); do
    mapfile -t encoder < <(encoder_ids)
    [ ${#encoder[@]} -gt 0 ] && break
    sleep 0.1
  done
  [ ${#encoder[@]} -gt 0 ] || fail "$2: the encoder never ran: $(cat "$work/log3")"
  sleep 1
  kill "-$1" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null && fail "$2: the stopped join reported success"
  for i in $(seq 1 100); do any_alive "${encoder[@]}" || break; sleep 0.1; done
  any_alive "${encoder[@]}" && fail "$2: the encoder still runs after the stop"
  [ "$(tr -d '\0' <"$work/out/joined.m4b")" = "an earlier book" ] && pass "$2: the earlier output is untouched" ||
    fail "$2: the earlier output changed"
}
# The program killed: its encoder dies with it (the job object), the
# earlier output stays. (Ctrl-C is not sent here: Wine delivers no console
# control event to a program started from a Unix shell without a Wine
# console.)
stopped_join KILL "killed"
# The killed program's Wine session ends before the next program starts.
timeout 30 wineserver -w 2>/dev/null || true
# What a killed join leaves is cleared by the next join.
join_copied "$exe" "$work/out" "after the kill:"
temp_is_empty "after the join that followed the kill"
[ -z "$(find "$work/out" -name '.joined.*')" ] && pass "no temporary output left after the kill and the next join" ||
  fail "a temporary output is left after the kill and the next join"

# 5. The window under Xvfb, at the designed size. A Wine session started
# without a display (winepath, the joins) would make the window's process
# part of it, with no display driver: it ends first.
samples=$(win "$app/Samples")
wineserver -k 2>/dev/null || true
timeout 30 wineserver -w 2>/dev/null || true
if SHOT=$screenshot xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" \
     bash "$0" --inside-xvfb "$exe" "$samples" >"$work/window.log" 2>&1; then
  pass "the window opens at the designed size: $(grep '^window:' "$work/window.log")"
else
  fail "the window: $(cat "$work/window.log")"
fi

# At 200 % (192 dpi, as Windows sets it) on a 1366 x 768 screen the window
# at its designed size would not fit: its least size does.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
timeout 30 wineserver -w 2>/dev/null || true
if FIT=1366x768 xvfb-run -a -s "-screen 0 1366x768x24 -dpi 192" \
     bash "$0" --inside-xvfb "$exe" "$samples" >"$work/window2.log" 2>&1; then
  pass "at 192 dpi on 1366 x 768 the window fits: $(grep '^window:' "$work/window2.log")"
else
  fail "at 192 dpi on 1366 x 768: $(cat "$work/window2.log")"
fi

# 6. The installer into a fresh prefix: silent install, a join with the
# installed program, silent uninstall.
export WINEPREFIX=$work/prefix2
wineboot --init >/dev/null 2>&1
wine "$setup" /S >/dev/null 2>&1 || true
installed=$(find "$WINEPREFIX/drive_c/users" -ipath '*programs/marrowtune/marrowtune.exe' 2>/dev/null | head -n 1)
if [ -n "$installed" ]; then
  pass "installed at $(win "$installed")"
  mkdir -p "$work/out2"
  join_copied "$installed" "$work/out2" "installed:"
  uninstaller=$(dirname "$installed")/uninstall.exe
  # While the program runs it holds its files: the uninstaller (run in its
  # folder, to give its status) removes nothing and fails; closed, it
  # removes everything.
  # Up once it holds its window's lock (in the prefix's TEMP).
  QT_QPA_PLATFORM=offscreen wine "$installed" >/dev/null 2>&1 &
  for i in $(seq 1 300); do
    [ -n "$(find "$WINEPREFIX/drive_c/users" -ipath '*/temp/marrowtune-instance/lock' 2>/dev/null)" ] && break
    sleep 0.2
  done
  status=0
  wine "$uninstaller" /S "_?=$(win "$(dirname "$installed")")" >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 0 ] && [ -e "$installed" ] && ls "$(dirname "$installed")"/Qt6Core.dll >/dev/null 2>&1 &&
     [ -d "$(dirname "$installed")/platforms" ] &&
     wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowtune' >/dev/null 2>&1; then
    pass "uninstalling while the program runs: refused (status $status), nothing removed"
  else
    fail "uninstalling while the program runs: status $status, left: $(ls "$(dirname "$installed")" | tr '\n' ' ')"
  fi
  wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  wine "$uninstaller" /S >/dev/null 2>&1 || true
  # The uninstaller copies itself away and runs from there: wait for it.
  for i in $(seq 1 100); do [ -e "$installed" ] || break; sleep 0.2; done
  timeout 60 wineserver -w 2>/dev/null || true
  [ ! -e "$(dirname "$installed")" ] && pass "uninstalled: the program's folder is gone" ||
    fail "uninstall left: $(find "$(dirname "$installed")" | head -n 5)"
else
  fail "the installer installed no marrowtune.exe"
fi

echo "test-windows: $((SECONDS - t)) s"
for line in "${flaky[@]}"; do echo "$line"; done
exit $failed
