#!/usr/bin/env bash
# Twenty SIGKILLs at random moments of a played session, each followed by a restart on the same
# data folder: every move is wholly saved or not at all (`make crashtest` runs 200).
set -euo pipefail
exec python3 "$(dirname "$0")/crashtest.py" "$1" --runs 20
