#!/usr/bin/env bash
# Installing the program folder twice keeps the user's database and photos
# and brings the program's own files up to date.
#   installProgram_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source "$1/scripts/deps"
built="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export KINFOLIO_HOME="$home/Kinfolio"
[ "$(kinfolio_home)" = "$home/Kinfolio" ] || fail "KINFOLIO_HOME is not used"
[ "$(KINFOLIO_HOME= HOME=/h kinfolio_home)" = "/h/.local/share/Kinfolio" ] || fail "the default home is wrong"

kinfolio_install_program "$built" "$KINFOLIO_HOME"
[ -x "$KINFOLIO_HOME/Almanor" ] || fail "the program was not installed"
sqlite3 "$KINFOLIO_HOME/almanor2002.mdb" "INSERT INTO People (FirstName, LastName) VALUES ('Ada', 'Lovelace')"
echo photo >"$KINFOLIO_HOME/PeoplePics/1.jpg"
echo ann >"$KINFOLIO_HOME/AnnPics/1.jpg"
echo stale >"$KINFOLIO_HOME/months.txt"
touch "$KINFOLIO_HOME/Almanor"  # an older program is replaced whatever its date

kinfolio_install_program "$built" "$KINFOLIO_HOME"
[ "$(sqlite3 "$KINFOLIO_HOME/almanor2002.mdb" "SELECT LastName FROM People WHERE FirstName = 'Ada'")" = Lovelace ] ||
  fail "the person added between two installs is gone"
[ "$(cat "$KINFOLIO_HOME/PeoplePics/1.jpg")" = photo ] || fail "a person's photo was replaced"
[ "$(cat "$KINFOLIO_HOME/AnnPics/1.jpg")" = ann ] || fail "a couple's photo was replaced"
cmp -s "$built/months.txt" "$KINFOLIO_HOME/months.txt" || fail "the program's files were not brought up to date"
cmp -s "$built/Almanor" "$KINFOLIO_HOME/Almanor" || fail "the program was not brought up to date"
[ -z "$(find "$KINFOLIO_HOME" -name '.*.new')" ] || fail "temporary copies were left behind"
echo "ok"
