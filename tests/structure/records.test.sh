#!/usr/bin/env bash
# A reader can only name rule-file members that their record describes, with the kind described:
# the planted reader compiles as it stands, and fails to compile on an undescribed name or kind.
set -uo pipefail
build="$2"
fail() { echo "FAIL: $*"; exit 1; }

out="$(cmake --build "$build" --target planted_record_described 2>&1)" ||
  fail "the planted reader naming described members did not compile:"$'\n'"$out"
out="$(cmake --build "$build" --target planted_record_undescribed 2>&1)" &&
  fail "the planted reader naming an undescribed member compiled:"$'\n'"$out"
grep -q "this member is not described in its record" <<<"$out" ||
  fail "the planted reader failed, but not on the undescribed member:"$'\n'"$out"
out="$(cmake --build "$build" --target planted_record_other_kind 2>&1)" &&
  fail "the planted reader naming a member as another kind compiled:"$'\n'"$out"
grep -q "this member is described as another kind" <<<"$out" ||
  fail "the planted reader failed, but not on the member's kind:"$'\n'"$out"
echo "PASS"
