#!/usr/bin/env bash
# A saved game on storage that cannot keep what is played: the game shows the save (never a new
# game) and tells the player; a save of a newer version and one that cannot be read are never
# written over; a second copy of the game on the same data folder leaves at once.
set -u
game="$1"
build="$2"
work="$(mktemp -d "${build}/save_problems.XXXXXX")"
chmod 755 "$work"
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  # SAVE_PROBLEM_SHOTS=DIR keeps the screenshots of the notices for a look.
  [ -n "${SAVE_PROBLEM_SHOTS:-}" ] && mkdir -p "$SAVE_PROBLEM_SHOTS" && cp "$work"/out/*.png "$SAVE_PROBLEM_SHOTS"/
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
play() {  # data dir, script, stderr file
  "$game" --headless --language "${SAVE_PROBLEM_LANGUAGE:-English}" --fixed-dt 0.0166667 --data-dir "$1" --script "$2" >/dev/null 2>"$3"
}
value() {  # dump file, python expression on d
  python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print($2)" "$1"
}

# A saved game: 777 gold, 55 diamonds, the guide done.
cat >"$work/first.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":15}
{"op":"quit"}
QA
play "$work/saved" "$work/first.qa" "$work/first.err" || fail "the first run failed"
python3 - "$work/saved/settings.db" <<'PY' || fail "the saved game could not be made"
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE settings SET value='[777,55]' WHERE key='_playerMonetaryData'")
c.execute("INSERT OR REPLACE INTO settings (key, kind, value) VALUES ('TutorIndex', 1, 22)")
c.commit()
PY
copy() { rm -rf "$work/$1"; cp -a "$work/saved" "$work/$1"; }
out="$work/out"  # what the runs write: open to a player without rights on the data folders
mkdir -p "$out" && chmod 777 "$out"

look() {  # name: boots on data dir $work/<name>, waits for the notice, dumps and closes it
  cat >"$work/$1.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":15}
{"op":"until","panel":"SaveProblemPanel","timeout":5}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"$out/$1.png"}
{"op":"dump","path":"$out/$1.json"}
{"op":"tap","node":"splash/SaveProblemPanel/MoveParent/window/okBtn"}
{"op":"wait","seconds":0.5}
{"op":"dump","path":"$out/$1-after.json"}
{"op":"quit"}
QA
}
shown_save() {  # name, problem
  [ "$(value "$out/$1.json" "d['player']['gold'], d['player']['diamonds'], d['tutorIndex']")" = "777 55 22" ] ||
    fail "$1: the saved game is not what is shown: $(value "$out/$1.json" "d['player'], d['tutorIndex']")"
  [ "$(value "$out/$1.json" "d['saving']['notice']")" = "$2" ] || fail "$1: notice $(value "$out/$1.json" "d['saving']")"
  [ -s "$out/$1.png" ] || fail "$1: no screenshot"
}

# The journal cannot be used (a folder stands where its shared-memory file goes): nothing can be
# written. The player sees the save and the notice; OK closes it and play goes on.
copy journal
mkdir "$work/journal/settings.db-shm"
look journal
play "$work/journal" "$work/journal.qa" "$work/journal.err" || fail "journal: $(grep -v '^\[20' "$work/journal.err")"
shown_save journal cannotWrite
[ "$(value "$out/journal-after.json" "'SaveProblemPanel' in d['panels']")" = "False" ] || fail "journal: OK did not close the notice"

# A read-only data folder (as a player without write access; root plays as nobody for it).
copy readonly
chmod -R a+rX "$work/readonly"
chmod 555 "$work/readonly"
as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
look readonly
"${as[@]}" "$game" --headless --language "${SAVE_PROBLEM_LANGUAGE:-English}" --fixed-dt 0.0166667 --data-dir "$work/readonly" --script "$work/readonly.qa" \
  >/dev/null 2>"$out/readonly.err" || fail "readonly: $(grep -v '^\[20' "$out/readonly.err")"
shown_save readonly cannotWrite

# A save of a newer version: read, shown, told, and left exactly as it was.
copy newer
python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute('PRAGMA user_version=2'); c.commit()" \
  "$work/newer/settings.db"
before="$(md5sum <"$work/newer/settings.db")"
look newer
play "$work/newer" "$work/newer.qa" "$work/newer.err" || fail "newer: $(grep -v '^\[20' "$work/newer.err")"
shown_save newer newerLayout
[ "$(md5sum <"$work/newer/settings.db")" = "$before" ] || fail "newer: the save of the newer version was written into"

# A save that cannot be read (another program holds it mid-write): no new game is shown over
# it, the only way on is to close the game, and the file is left alone.
copy locked
python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute('PRAGMA journal_mode=DELETE').fetchall(); c.close()" \
  "$work/locked/settings.db"
before="$(md5sum <"$work/locked/settings.db")"
python3 - "$work/locked/settings.db" "$work/locked.ready" <<'PY' &
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("BEGIN EXCLUSIVE")
c.execute("UPDATE settings SET value=1 WHERE key='TutorIndex'")
open(sys.argv[2], "w").close()
time.sleep(120)
PY
holder=$!
for _ in $(seq 100); do [ -e "$work/locked.ready" ] && break; sleep 0.1; done
cat >"$work/locked.qa" <<QA
{"op":"until","panel":"SaveProblemPanel","timeout":20}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"$out/locked.png"}
{"op":"dump","path":"$out/locked.json"}
{"op":"tap","node":"splash/SaveProblemPanel/MoveParent/window/okBtn"}
{"op":"until","panel":"NoPanelComesNow","timeout":10}
QA
play "$work/locked" "$work/locked.qa" "$work/locked.err"
rc=$?
[ $rc -eq 1 ] && grep -q "the game quit while waiting" "$work/locked.err" ||
  fail "locked: the game did not close when asked (exit $rc): $(grep -v '^\[20' "$work/locked.err" | tail -3)"
[ "$(value "$out/locked.json" "d['saving']['problem'], d['saving']['notice']")" = "cannotRead cannotRead" ] ||
  fail "locked: $(value "$out/locked.json" "d['saving']")"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
holder=""
[ "$(md5sum <"$work/locked/settings.db")" = "$before" ] || fail "locked: the unreadable save was written over"

# One game a data folder: the second start says so and leaves; the first plays on.
mkfifo "$work/in"
"$game" --headless --fixed-dt 0.0166667 --data-dir "$work/saved" --script - <"$work/in" >"$work/one.out" 2>"$work/one.err" &
first=$!
exec 3>"$work/in"
echo '{"op":"frames","n":5}' >&3
for _ in $(seq 100); do [ -s "$work/one.out" ] && break; sleep 0.1; done
"$game" --headless --fixed-dt 0.0166667 --data-dir "$work/saved" --script "$work/first.qa" >/dev/null 2>"$work/two.err"
rc=$?
echo '{"op":"quit"}' >&3
exec 3>&-
wait "$first"
first_rc=$?
[ $rc -eq 1 ] || fail "the second copy exited $rc, expected 1"
grep -q "another copy of the game is already playing with the data folder" "$work/two.err" ||
  fail "the second copy did not say why: $(grep -v '^\[20' "$work/two.err" | tail -2)"
[ $first_rc -eq 0 ] || fail "the first copy exited $first_rc"
echo "ok"
