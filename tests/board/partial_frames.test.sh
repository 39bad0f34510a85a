#!/usr/bin/env bash
# Frames drawn only where they changed give the pictures of frames drawn whole, byte for byte:
# the guide with its moving hand, and a board whose items are all out of their boxes (the
# producers bob) through a drag and its animation, every frame drawn, at two frame sizes.
set -euo pipefail
game=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d "${build}/partial_frames.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

bash "$(dirname "$0")/past_guide_board.sh" "$game" "$work/board"

cat >"$work/board.qa" <<'QA'
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"board1.png"}
{"op":"wait","seconds":0.37}
{"op":"screenshot","path":"board2.png"}
{"op":"drag","from_cell":[3,0],"to_cell":[5,0]}
{"op":"frames","n":2}
{"op":"screenshot","path":"board3.png"}
{"op":"wait","seconds":0.6}
{"op":"screenshot","path":"board4.png"}
{"op":"quit"}
QA
cat >"$work/guide.qa" <<'QA'
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"guide1.png"}
{"op":"wait","seconds":0.37}
{"op":"screenshot","path":"guide2.png"}
{"op":"wait","seconds":0.81}
{"op":"screenshot","path":"guide3.png"}
{"op":"quit"}
QA

run() {
  local out=$1 size=$2
  shift 2
  mkdir -p "$out"
  cp -r "$work/board" "$out/board"
  (cd "$out" && "$game" --headless --size "$size" --fixed-dt 0.0166667 --draw-every 1 --log-level warn \
    --data-dir "$out/board" --script "$work/board.qa" "$@" 2>"$out/board.err") ||
    { cat "$out/board.err" >&2; fail "the board run in $out"; }
  (cd "$out" && "$game" --headless --size "$size" --fixed-dt 0.0166667 --draw-every 1 --log-level warn \
    --data-dir "$out/guide" --script "$work/guide.qa" "$@" 2>"$out/guide.err") ||
    { cat "$out/guide.err" >&2; fail "the guide run in $out"; }
}

for size in 1080x1920 720x1280; do
  run "$work/parts-$size" "$size"
  run "$work/whole-$size" "$size" --redraw-whole
  for shot in board1 board2 board3 board4 guide1 guide2 guide3; do
    cmp -s "$work/parts-$size/$shot.png" "$work/whole-$size/$shot.png" ||
      fail "$shot at $size: the frame drawn in parts differs from the frame drawn whole"
  done
done
echo "ok: 14 screenshots alike, in parts and whole"
