#!/usr/bin/env bash
# The desktop finds KZRcalcul for a .kzr file: the MIME type that the package installs names *.kzr
# application/x-kzrcalcul, and the desktop entry opens that type. Checked with xdg-mime in a data
# folder of the test's own (GNOME's lookup, through gio and shared-mime-info).
# Usage: tests/type_mime.sh packaging-folder
set -euo pipefail
packaging="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/mime/packages" "$data/applications"
cp "$packaging/fr.kzrcalcul.KZRcalcul.xml" "$data/mime/packages/"
cp "$packaging/fr.kzrcalcul.KZRcalcul.desktop" "$data/applications/"
export XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data:/usr/share" XDG_CURRENT_DESKTOP=GNOME XDG_CONFIG_HOME="$data"
update-mime-database "$data/mime"
update-desktop-database "$data/applications"
printf '{"format": "KZRcalcul", "version": 1}\n' >"$data/carte 7.kzr"
type="$(xdg-mime query filetype "$data/carte 7.kzr")"
application="$(xdg-mime query default application/x-kzrcalcul)"
echo "carte 7.kzr: $type, opened by $application"
[ "$type" = application/x-kzrcalcul ] && [ "$application" = fr.kzrcalcul.KZRcalcul.desktop ]
