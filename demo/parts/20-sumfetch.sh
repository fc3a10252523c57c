# sumfetch: "Calc" with the Linux plug-in and with the Windows DLLs (x64, x86) under Wine. The real search
# engine cannot be reached from here: the result pages come from a stand-in web server on
# 127.0.0.1 (pages from tests/sumfetch/pages), behind a real proxy (tinyproxy) that the
# plug-in is pointed at with "SetProxy". The engine's host name is never looked up.
set -euo pipefail
dir=$ONDREL_DEMO_DIR/sumfetch
web=$dir/web proxy=$dir/proxy
mkdir -p "$dir/linux" "$dir/windows-x64" "$dir/windows-x86"
tests/services/webserver start "$web" "$PWD/tests/sumfetch/pages" >/dev/null
trap 'tests/services/tinyproxy stop "$proxy"; tests/services/webserver stop "$web"' EXIT
tests/services/tinyproxy start "$proxy" "$web" >/dev/null
via="127.0.0.1:$(cat "$proxy/port")"
printf 'EXECUTE SAORI/1.0\r\nSender: demo\r\nCharset: Shift_JIS\r\nArgument0: SetProxy\r\nArgument1: %s\r\n\r\n' \
  "$via" >"$dir/setproxy"

echo "== sumfetch: the search engine is a stand-in here (a local page server behind tinyproxy at $via)"
for expression in "1+1" "2^10" "hello"; do
  echo "== sumfetch: SetProxy $via, Calc \"$expression\", Linux plug-in"
  (cd dist/linux && ./pluginhost sumfetch.dll --folder "$dir/linux/" --request "$dir/setproxy" \
     Calc "$expression")
  for entry in $(tests/wine-arches); do
    arch=${entry%-emulated} how="under Wine"
    [ "$entry" = "$arch" ] || how="under Wine (emulated)"
    echo "== sumfetch: the same, Windows $arch DLL $how"
    (cd dist/windows-$arch && ../../tests/wine-run pluginhost.exe sumfetch.dll \
       --folder "Z:$(printf '%s' "$dir/windows-$arch/" | tr / '\\')" --request "Z:$dir/setproxy" \
       Calc "$expression") | tr -d '\r'
  done
done
echo "== sumfetch: what the stand-in received (request lines and the plug-in's user agent)"
grep -E '^GET |^User-Agent' "$web/requests.log"
