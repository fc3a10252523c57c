# setup: the setup tool under Wine on a virtual display, in a temporary profile. A stand-in
# host (in the place of Ondrel.exe) is running; setup tells the user and closes it, then its
# dialog creates the three shortcuts, which lnkinfo reads back. The dialog's picture is saved
# to docs/setup-dialog.png. Uses dist/windows-x64/setup.exe and two test helpers of the
# windows-x64 build (the stand-in host and the screen reader); it builds nothing.
set -euo pipefail
build=${ONDREL_BUILD_WINDOWS:-build/windows-x64}/tests/setup
for f in dist/windows-x64/setup.exe $build/standin_host.exe $build/setupdrive.exe; do
  [ -f "$f" ] || { echo "== setup: $f is missing (build the windows-x64 preset first)"; exit 1; }
done
ui=$ONDREL_DEMO_DIR/setup
tests/setup/ui-env start "$ui" >/dev/null
trap 'tests/setup/ui-env stop "$ui"' EXIT
set -a; . "$ui/env"; set +a
unset LC_ALL
wine=/usr/lib/wine/wine64
drive=$(realpath $build/setupdrive.exe)
winpath() { echo "Z:$1" | tr / '\\'; }

# The user's world: the program folder (setup.exe beside the host and its documentation),
# a Windows folder with the host's settings file, and a profile with the two shell folders.
tree=$ui/demo
prog=$tree/Ondrel
quick="$tree/profile/Application Data/Microsoft/Internet Explorer/Quick Launch"
startup="$tree/profile/スタート メニュー/プログラム/スタートアップ"
mkdir -p "$prog/DEV" "$tree/windows" "$quick" "$startup"
cp dist/windows-x64/setup.exe "$prog/setup.exe"
cp $build/standin_host.exe "$prog/Ondrel.exe"
echo '<html><body>Ondrel developer documentation</body></html>' >"$prog/DEV/index.html"
printf '[Ondrel]\r\n' >"$tree/windows/Ondrel.ini"

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
# where NAME: the screen position of a control of the setup dialog (from the screen reader)
where() { $wine "$drive" dialog 30 | tr -d '\r' | awk -v n="$1" '$1 == n { print $4, $5 }'; }

echo "== setup: the host is running and publishes its window in the shared store \"Ondrel\""
(cd "$tree" && $wine "$prog/Ondrel.exe" "$(winpath "$tree/host.log")" 'HWnd={hwnd}\r\n\r\n' \
  >/dev/null 2>&1 &)
for _ in $(seq 100); do grep -q ready "$tree/host.log" 2>/dev/null && break; sleep 0.1; done
cat "$tree/host.log"

echo "== setup: setup.exe starts, tells the user and closes the host"
(cd "$tree" && $wine "$drive" run "WINDIR=$(winpath "$tree/windows")" \
  "USERPROFILE=$(winpath "$tree/profile")" -- "$(winpath "$prog/setup.exe")" >/dev/null 2>&1) &
setup_pid=$!
$wine "$drive" message 30 | tr -d '\r' | sed -n 's/^text /   message: /p'
read -r x y < <($wine "$drive" message 5 | tr -d '\r' | awk '$1 == "button" && $2 == 1 { print $3, $4 }')
click "$x" "$y"
for _ in $(seq 100); do grep -q exit "$tree/host.log" && break; sleep 0.1; done
sed 's/^/   host: /' "$tree/host.log"

echo "== setup: the dialog (saved to docs/setup-dialog.png)"
$wine "$drive" dialog 30 | tr -d '\r' | awk '$1 ~ /^(caption|ok|quicklaunch|startup|manuals|uninstall)$/ {
  if ($1 == "caption") print "   " $0; else { t = ""; for (i = 6; i <= NF; i++) t = t " " $i; printf "   %-11s %-7s %-8s%s\n", $1, $2, $3, t } }'
read -r dx dy dw dh < <($wine "$drive" dialog 5 | tr -d '\r' | awk '$1 == "window" { print $2, $3, $4, $5 }')
desktop=$(xwininfo -root -children | awk '/Wine desktop/ { print $1; exit }')
[ -n "$desktop" ] || { echo "== setup: no Wine desktop on $DISPLAY"; exit 1; }
import -window "$desktop" -crop "${dw}x${dh}+${dx}+${dy}" +repage docs/setup-dialog.png

echo "== setup: OK (設定) creates the three shortcuts"
click $(where ok)
wait $setup_pid
for link in "$quick/Ondrel.lnk" "$startup/Ondrel.lnk" "$prog/開発者向け仕様書.lnk"; do
  echo "-- ${link#$tree/}"
  lnkinfo -c windows-932 "$link" | grep -E '^\s+(Local path|Command line arguments|Description)\s*:' |
    sed -e 's/^\s*/   /' -e 's/\s*:\s*/: /'
done
