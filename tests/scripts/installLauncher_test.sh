#!/usr/bin/env bash
# The launcher in the user's own folders: a desktop entry that passes
# desktop-file-validate, starts the installed program with the files given,
# opens vCard files, and the icon in the hicolor theme; a home whose path
# holds blanks, quotes and a dollar still starts the right program.
#   installLauncher_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source "$1/scripts/deps"
built="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for home in "$work/Kinfolio" "$work/my \"odd\" \$folder%/Kinfolio"; do
  export XDG_DATA_HOME="$work/data"
  rm -rf "$XDG_DATA_HOME"
  kinfolio_install_program "$built" "$home"
  kinfolio_install_launcher "$home"
  entry="$XDG_DATA_HOME/applications/kinfolio.desktop"
  [ -f "$entry" ] || fail "no desktop entry"
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
  cmp -s "$built/kinfolio.png" "$XDG_DATA_HOME/icons/hicolor/256x256/apps/kinfolio.png" || fail "the icon is not installed"
  grep -qx 'Icon=kinfolio' "$entry" || fail "the entry does not name the icon"
  grep -qx 'MimeType=text/vcard;text/x-vcard;text/directory;' "$entry" || fail "the entry does not open vCard files"
  # The program the entry starts, its path read back as a launcher reads it.
  exec_line="$(sed -n 's/^Exec=//p' "$entry")"
  program="$(/usr/bin/python3 - "$exec_line" <<'PY'
import sys
line = sys.argv[1]
# The string level first: \\ stands for \. Then the arguments: a quoted one
# ends at the next unescaped ", and inside it \ escapes " ` $ and \; a bare
# one holds no reserved character and ends at a blank.
line = line.replace("\\\\", "\\")
reserved = set(" \t\n\"'\\><~|&;$*?#()`")
if line.startswith('"'):
    i, program = 1, ""
    while line[i] != '"':
        if line[i] == "\\":
            assert line[i + 1] in '"`$\\', line
            i += 1
        program += line[i]
        i += 1
    rest = line[i + 1:]
    # Quoted only where it must be.
    assert reserved & set(program), line
else:
    program, _, rest = line.partition(" ")
    assert not reserved & set(program), line
    rest = " " + rest
assert rest == " %F", line
print(program.replace("%%", "%"))
PY
)"
  [ "$program" = "$home/Almanor" ] || fail "the entry starts $program, not $home/Almanor"
  [ -f "$XDG_DATA_HOME/applications/mimeinfo.cache" ] && grep -q 'text/vcard=kinfolio.desktop' "$XDG_DATA_HOME/applications/mimeinfo.cache" ||
    fail "vCard files are not associated with the entry"
  [ -z "$(find "$XDG_DATA_HOME" -name '.*.new')" ] || fail "temporary files were left behind"
done
echo "ok"
