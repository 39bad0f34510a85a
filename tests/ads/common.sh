# Shared by the ads scenario scripts (sourced): a work folder in the build folder, `fail`, `run`
# (the game headless on a data folder with a script), and a first start in "base" to copy from.
#   source common.sh GAME BUILD NAME
game="$1"
build="$2"
work="$(mktemp -d "${build}/$3.XXXXXX")"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
run() {  # data-dir script [--set ...]
  local dir=$1 script=$2
  shift 2
  "$game" --headless --fixed-dt 0.0166667 --language English --data-dir "$dir" --script "$script" "$@" 2>"$dir.err" ||
    fail "$dir: the game exited $?: $(grep -v '\[info\]' "$dir.err" | tail -5)"
}
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' >first.qa
run base first.qa
