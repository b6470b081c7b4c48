#!/usr/bin/env bash
# The desktop finds KZRcalcul for a .kzr file and for a layout's .kzrr file: the MIME types that the
# package installs name *.kzr application/x-kzrcalcul and *.kzrr application/x-kzrcalcul-reseau, and
# the desktop entry opens both. Checked with xdg-mime in a data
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
printf '{"format": "KZRcalcul-reseau", "version": 1}\n' >"$data/club.kzrr"
type="$(xdg-mime query filetype "$data/carte 7.kzr")"
application="$(xdg-mime query default application/x-kzrcalcul)"
echo "carte 7.kzr: $type, opened by $application"
type_reseau="$(xdg-mime query filetype "$data/club.kzrr")"
application_reseau="$(xdg-mime query default application/x-kzrcalcul-reseau)"
echo "club.kzrr: $type_reseau, opened by $application_reseau"
[ "$type" = application/x-kzrcalcul ] && [ "$application" = fr.kzrcalcul.KZRcalcul.desktop ] &&
    [ "$type_reseau" = application/x-kzrcalcul-reseau ] && [ "$application_reseau" = fr.kzrcalcul.KZRcalcul.desktop ]
