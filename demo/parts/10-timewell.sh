# timewell: ask a local NTP server (chronyd on a loopback port) for the time, with the Linux
# plug-in and with the Windows DLLs (64-bit and 32-bit) under Wine.
set -euo pipefail
dir=$ONDREL_DEMO_DIR/chrony
tests/services/chronyd start "$dir"
trap 'tests/services/chronyd stop "$dir"' EXIT
port=$(cat "$dir/port")
echo "== timewell: Check 127.0.0.1:$port (chronyd), Linux plug-in"
(cd dist/linux && ./pluginhost timewell.dll Check "127.0.0.1:$port")
for entry in $(tests/wine-arches); do
  arch=${entry%-emulated} how="under Wine"
  [ "$entry" = "$arch" ] || how="under Wine (emulated)"
  echo "== timewell: Check 127.0.0.1:$port (chronyd), Windows $arch DLL $how"
  (cd dist/windows-$arch && ../../tests/wine-run pluginhost.exe timewell.dll Check "127.0.0.1:$port")
done
echo "== timewell: Set without the right to set the clock (Linux): the platform refuses"
(cd dist/linux && ./pluginhost timewell.dll Set "127.0.0.1:$port")
