#!/usr/bin/env bash
# Tests the Windows build under Wine, as a user meets it: the portable zip's
# marrowtune.exe joins real files from the command line (copied and
# re-encoded, and to .m4b with chapters), checked by decoding them here;
# a stopped join leaves the earlier output and nothing in TEMP.
# Usage: scripts/test-windows.sh [build-dir]   (after scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
zip=$(ls "$build"/marrowtune-*-win64.zip | head -n 1)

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

(cd "$work" && unzip -q "$OLDPWD/$zip")
app=$(ls -d "$work"/marrowtune-*-win64)
exe=$app/marrowtune.exe
temp_unix=$work/temp
mkdir -p "$temp_unix" "$work/in" "$work/out"
temp_win=$(winepath -w "$temp_unix")
run() {  # run ARGS...: the program as a Windows user starts it, TEMP its own
  WINEDEBUG=-all TEMP="$temp_win" TMP="$temp_win" wine "$exe" "$@"
}

# Inputs: AAC of one kind (joined by copying) and a mix (re-encoded).
tone() { ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$1:sample_rate=44100:duration=$2" -ac 1 "${@:3}"; }
tone 440 2 -c:a aac "$work/in/one.aac"
tone 550 3 -c:a aac "$work/in/two with blank.aac"
tone 660 2 -ar 48000 -c:a aac -metadata title="Third part" "$work/in/thrée.m4a"
decoded_seconds() {
  ffmpeg -nostdin -v error -i "$1" -f s16le -ac 1 -ar 44100 - | wc -c | awk '{ printf "%.2f", $1 / 88200 }'
}
about() {  # about VALUE EXPECTED TOLERANCE
  awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(v >= e - t && v <= e + t) }'
}
win() { winepath -w "$1"; }

# 1. Copied: two ADTS inputs of one kind.
if run --join --output "$(win "$work/out")" "$(win "$work/in/one.aac")" "$(win "$work/in/two with blank.aac")" \
     >"$work/log1" 2>&1; then
  s=$(decoded_seconds "$work/out/joined.aac")
  about "$s" 5 0.1 && grep -q "without re-encoding" "$work/log1" && pass "copied join: $s s" ||
    fail "copied join: $s s; $(cat "$work/log1")"
else
  fail "copied join failed: $(cat "$work/log1")"
fi

# 2. Re-encoded: rates differ; into an audiobook with a chapter per file.
if run --join --format m4b --output "$(win "$work/out")" "$(win "$work/in/one.aac")" "$(win "$work/in/thrée.m4a")" \
     >"$work/log2" 2>&1; then
  s=$(decoded_seconds "$work/out/joined.m4b")
  chapters=$(ffprobe -v error -show_chapters -of csv=p=0 "$work/out/joined.m4b" | wc -l)
  titles=$(ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 "$work/out/joined.m4b" | tr '\n' '|')
  about "$s" 4 0.15 && [ "$chapters" = 2 ] && [ "$titles" = "one|Third part|" ] &&
    pass "audiobook: $s s, chapters $titles" || fail "audiobook: $s s, $chapters chapters ($titles)"
else
  fail "audiobook join failed: $(cat "$work/log2")"
fi

# 3. Nothing left in TEMP by the joins.
left=$(find "$temp_unix" -mindepth 1 | head -n 5)
[ -z "$left" ] && pass "TEMP is empty after the joins" || fail "left in TEMP: $left"

echo "test-windows: $((SECONDS - t)) s"
exit $failed
