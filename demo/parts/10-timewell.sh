# timewell: ask a local NTP server (chronyd on a loopback port) for the time, plain and
# authenticated (NTS: its key exchange on a TCP port, with a certificate from a root made for
# the demo), with the Linux plug-in and with the Windows DLLs (64-bit and 32-bit) under Wine;
# then an authenticated reply that a relay on the way has tampered with, refused.
set -euo pipefail
dir=$ONDREL_DEMO_DIR/chrony
tests/services/chronyd start "$dir" nts="$ONDREL_DEMO_DIR/ntscerts"
tests/services/ntsservers start "$ONDREL_DEMO_DIR/ntsservers" "$ONDREL_DEMO_DIR/ntscerts"
trap 'tests/services/ntsservers stop "$ONDREL_DEMO_DIR/ntsservers"; tests/services/chronyd stop "$dir"' EXIT
port=$(cat "$dir/port") ntsport=$(cat "$dir/ntsport")
flip=$(sed -n 's/^relay-flip //p' "$ONDREL_DEMO_DIR/ntsservers/ports")
ca=$ONDREL_DEMO_DIR/ntscerts/ca.pem
echo "== timewell: Check 127.0.0.1:$port (chronyd), Linux plug-in"
(cd dist/linux && ./pluginhost timewell.dll Check "127.0.0.1:$port")
echo "== timewell: Check nts://localhost:$ntsport (chronyd, authenticated), Linux plug-in"
(cd dist/linux && SSL_CERT_FILE=$ca ./pluginhost timewell.dll Check "nts://localhost:$ntsport")
for entry in $(tests/wine-arches); do
  arch=${entry%-emulated} how="under Wine"
  [ "$entry" = "$arch" ] || how="under Wine (emulated)"
  echo "== timewell: Check 127.0.0.1:$port (chronyd), Windows $arch DLL $how"
  (cd dist/windows-$arch && ../../tests/wine-run pluginhost.exe timewell.dll Check "127.0.0.1:$port")
  echo "== timewell: Check nts://localhost:$ntsport (chronyd, authenticated), Windows $arch DLL $how"
  (cd dist/windows-$arch && SSL_CERT_FILE=Z:$ca ../../tests/wine-run pluginhost.exe timewell.dll Check "nts://localhost:$ntsport")
done
echo "== timewell: Set without the right to set the clock (Linux): the platform refuses"
(cd dist/linux && ./pluginhost timewell.dll Set "127.0.0.1:$port")
echo "== timewell: Check nts://localhost:$flip: chronyd's authenticated reply with one byte of its"
echo "   authenticator flipped by a relay on the way: not taken (NG after the 3 s wait)"
(cd dist/linux && SSL_CERT_FILE=$ca ./pluginhost timewell.dll Check "nts://localhost:$flip")
