#!/usr/bin/env bash
# The real game, headless, through the QA driver: the splash, then the board, then a screenshot;
# and a script with an unknown operation, which must fail naming its line.
set -u
game="$1"
build="$2"
work="$(mktemp -d "${build}/qa_driver_e2e.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
play() {  # script, data dir, stderr file
  "$game" --headless --fixed-dt 0.0166667 --data-dir "$2" --script "$1" >/dev/null 2>"$3"
}

cat >"$work/boot.qa" <<QA
{"op":"wait","seconds":2.5}
{"op":"expect","path":"state","equals":"SplashState"}
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"frames","n":5}
{"op":"expect","path":"scene","equals":"GameScene"}
{"op":"screenshot","path":"$work/board.png"}
QA
play "$work/boot.qa" "$work/data" "$work/boot.err"
rc=$?
if [ $rc -ne 0 ]; then
  grep -v '^\[20' "$work/boot.err" >&2
  fail "boot script exited $rc"
fi
[ -s "$work/board.png" ] || fail "no screenshot written"
header="$(od -An -tx1 -N24 "$work/board.png" | tr -d ' \n')"
[ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "the screenshot is not a PNG"
# IHDR: 1080 x 1920, the headless frame size.
[ "${header:32:16}" = "0000043800000780" ] || fail "the screenshot is not 1080x1920 (IHDR ${header:32:16})"

printf '%s\n' '{"op":"frames","n":2}' '' '{"op":"fly","to":"moon"}' '{"op":"frames","n":1}' >"$work/bad.qa"
play "$work/bad.qa" "$work/data2" "$work/bad.err"
rc=$?
[ $rc -eq 1 ] || fail "the unknown operation exited $rc, expected 1"
grep -q '^line 3: ' "$work/bad.err" || fail "stderr does not name line 3: $(grep -v '^\[20' "$work/bad.err")"
echo "ok"
