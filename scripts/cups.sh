#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and sets up the test printer: a queue with
# the Generic-PDF driver that writes every job as a PDF file, made the default printer.
# Prints the path of that PDF file.
set -euo pipefail

queue=KZR_PDF
output_dir=/var/spool/kzrcalcul
output="$output_dir/sortie.pdf"
model=lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

conf=/etc/cups/cups-files.conf
if ! grep -qE '^FileDevice[[:space:]]+Yes' "$conf"; then
    "${sudo[@]}" sed -i -E 's/^#?FileDevice.*/FileDevice Yes/' "$conf"
    grep -qE '^FileDevice[[:space:]]+Yes' "$conf" || echo "FileDevice Yes" | "${sudo[@]}" tee -a "$conf" >/dev/null
    # A running scheduler reads the setting only when it starts again.
    if [ -f /run/cups/cupsd.pid ]; then
        "${sudo[@]}" kill "$(cat /run/cups/cupsd.pid)" 2>/dev/null || true
        sleep 1
    fi
fi

running() { [ -f /run/cups/cupsd.pid ] && kill -0 "$(cat /run/cups/cupsd.pid)" 2>/dev/null; }
if ! running; then
    "${sudo[@]}" mkdir -p /run/cups
    "${sudo[@]}" /usr/sbin/cupsd
fi
for _ in $(seq 50); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.2
done
lpstat -r | grep -q "is running" || { echo "cupsd did not start" >&2; exit 1; }

"${sudo[@]}" mkdir -p "$output_dir"
"${sudo[@]}" chmod 0777 "$output_dir"
if ! lpstat -p "$queue" >/dev/null 2>&1; then
    "${sudo[@]}" lpadmin -p "$queue" -E -v "file://$output" -m "$model"
fi
"${sudo[@]}" lpadmin -d "$queue"
"${sudo[@]}" cupsenable "$queue"
"${sudo[@]}" cupsaccept "$queue"
echo "$output"
