#!/bin/sh
# A run folder that refuses new entries even to root, as a read-only folder on Windows refuses a user:
# Wine running as root ignores the read-only attribute, so the folder is made immutable instead.
#   readonly-run.sh make FOLDER EXE   a fresh FOLDER holding a copy of EXE, then immutable
#   readonly-run.sh remove FOLDER     writable again, and gone
set -eu
folder=$2
if [ -d "$folder" ]; then
    chattr -i "$folder" 2>/dev/null || true
    rm -rf "$folder"
fi
[ "$1" = remove ] && exit 0

mkdir -p "$folder"
cp "$3" "$folder/Quillane.exe"
if ! chattr +i "$folder" 2>/dev/null || mkdir "$folder/probe" 2>/dev/null; then
    rmdir "$folder/probe" 2>/dev/null || true
    chattr -i "$folder" 2>/dev/null || true
    echo "no immutable folder can be made here: the read-only run folder case will be skipped"
    rm -rf "$folder"
fi
exit 0
