#!/usr/bin/env bash
# Without --fixed-dt a wait is game time, not frames: headless frames come far faster than 60 a
# second, yet a 5 s wait must carry the game past its three-second splash.
set -u
game="$1"
build="$2"
work="$(mktemp -d "${build}/qa_real_time.XXXXXX")"
trap 'rm -rf "$work"' EXIT
printf '%s\n' '{"op":"wait","seconds":5}' '{"op":"expect","path":"state","equals":"MainSceneState"}' >"$work/wait.qa"
"$game" --headless --size 270x480 --data-dir "$work/data" --script "$work/wait.qa" >/dev/null 2>"$work/err"
rc=$?
if [ $rc -ne 0 ]; then
  grep -v '^\[20' "$work/err" >&2
  echo "FAIL: a real-time wait of 5 s did not reach the board (exit $rc)" >&2
  exit 1
fi
echo "ok"
