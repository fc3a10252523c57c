# sjistext, the sample plug-in to start one's own from: Shift_JIS text helpers (Length,
# Substring, FullWidth), with the Linux plug-in and with the Windows DLLs under Wine. Requests
# and answers are Shift_JIS; they are shown here in UTF-8.
set -euo pipefail
dir=$ONDREL_DEMO_DIR/sjistext
mkdir -p "$dir"
request() {   # request N COMMAND ARGUMENT-BYTES
  printf 'EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\nArgument0: %s\r\nArgument1: %s\r\n\r\n' "$2" "$3" >"$dir/request$1"
}
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
request 1 Length "$(sjis 'こんにちは、世界')"
request 2 Substring "$(sjis '2,3,こんにちは、世界')"
request 3 FullWidth "$(sjis 'ｶﾞｯﾂﾎﾟｰｽﾞ Version 2!')"
request 4 Length "$(printf 'broken\x82')"   # ends in a lone lead byte: not Shift_JIS
requests=()
for i in 1 2 3 4; do
  shown=$(sed -n 's/^Argument[01]: //p' "$dir/request$i" | tr -d '\r' | iconv -f CP932 -t UTF-8 -c 2>/dev/null | paste -sd ' ')
  [ "$i" = 4 ] && shown="$shown (and the lone lead byte 0x82)"
  echo "   request $i: $shown"
  requests+=(--request "$dir/request$i")
done
show() { iconv -f CP932 -t UTF-8 | tr -d '\r'; }
echo "== sjistext: the answers of the Linux plug-in"
(cd dist/linux && ./pluginhost samples/sjistext.dll "${requests[@]}" 2>/dev/null) | show
for entry in $(tests/wine-arches); do
  arch=${entry%-emulated} how="under Wine"
  [ "$entry" = "$arch" ] || how="under Wine (emulated)"
  echo "== sjistext: the same requests, Windows $arch DLL $how"
  (cd dist/windows-$arch && ../../tests/wine-run pluginhost.exe samples/sjistext.dll "${requests[@]}" 2>/dev/null) | show
done
