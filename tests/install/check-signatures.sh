#!/bin/sh
# The packages and the exe they hold carry valid Authenticode signatures that chain to the test CA: the
# exe is signed before it is packaged, and the package after it is built.
# Usage: check-signatures.sh CA.pem SIGNED.exe PACKAGE.msi...
set -eu
ca=$1
exe=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
verify() {
    if ! osslsigncode verify -CAfile "$ca" -in "$1" >"$work/verify.log" 2>&1; then
        cat "$work/verify.log" >&2
        echo "check-signatures: $1 has no valid signature" >&2
        exit 1
    fi
    echo "check-signatures: $1: $(grep -m1 'Subject:' "$work/verify.log" | sed 's/^[[:space:]]*//')"
}
verify "$exe"
for package in "$@"; do
    verify "$package"
    rm -rf "$work/files"
    mkdir "$work/files"
    msiextract -C "$work/files" "$package" >/dev/null
    inside=$(find "$work/files" -name Quillane.exe)
    [ -n "$inside" ] || { echo "check-signatures: no Quillane.exe in $package" >&2; exit 1; }
    cmp -s "$inside" "$exe" || { echo "check-signatures: $package holds another exe than $exe" >&2; exit 1; }
done
