# lexferry: one sentence each way (Japanese to English, English to Japanese) through the
# stand-in translation service behind tinyproxy, answered by the sample script engine, with
# the Linux plug-ins and with the Windows DLLs, 64-bit and 32-bit, under Wine (ANSI code page 932).
set -euo pipefail
dir=$ONDREL_DEMO_DIR/lexferry
web=$dir/web proxy=$dir/proxy
mkdir -p "$dir"
tests/services/webserver start "$web" "$PWD/samples/standin" >/dev/null
trap 'tests/services/tinyproxy stop "$proxy"; tests/services/webserver stop "$web"' EXIT
tests/services/tinyproxy start "$proxy" "$web" >/dev/null
via="127.0.0.1:$(cat "$proxy/port")"

# The host's texts are Shift_JIS (code page 932).
printf '%s' '今日は良い天気です。' | iconv -f UTF-8 -t CP932 > "$dir/ja.txt"
printf '%s' 'Good morning, world.' > "$dir/en.txt"

# A host folder tree: the plug-in folder .../Host/Plugin/lexferry, the engine in .../Host/Plugin.
for platform in linux windows-x64 windows-x86; do
  mkdir -p "$dir/$platform/Host/Plugin/lexferry"
  cp "dist/$platform/samples/zelrun.dll" "$dir/$platform/Host/Plugin/"
done
tests/lexferry/jalocale "$dir/locale"

show() {   # the answer (Shift_JIS) in UTF-8, then pluginhost's note of its length
  iconv -f CP932 -t UTF-8 <"$dir/answer"; echo
  tr -d '\r' <"$dir/stderr" | grep 'answer of' || { tr -d '\r' <"$dir/stderr"; return 1; }
}

for pair in "ja2en ja.txt" "en2ja en.txt"; do
  set -- $pair
  echo "== lexferry-$1: \"$(iconv -f CP932 -t UTF-8 <"$dir/$2")\", Linux plug-in"
  (cd dist/linux && ./pluginhost "lexferry-$1.dll" --folder "$dir/linux/Host/Plugin/lexferry/" \
     --setproxy "$via" --consult-file "$dir/$2") >"$dir/answer" 2>"$dir/stderr"
  show
  for entry in $(tests/wine-arches); do
    arch=${entry%-emulated} how="under Wine"
    [ "$entry" = "$arch" ] || how="under Wine (emulated)"
    echo "== lexferry-$1: the same, Windows $arch DLL $how"
    folder="Z:$(printf '%s' "$dir/windows-$arch/Host/Plugin/lexferry/" | tr / '\\')"
    (cd dist/windows-$arch && LOCPATH=$dir/locale LANG=ja_JP.UTF-8 ../../tests/wine-run pluginhost.exe \
       "lexferry-$1.dll" --folder "$folder" --setproxy "$via" --consult-file "Z:$dir/$2") \
       >"$dir/answer" 2>"$dir/stderr"
    show
  done
done
