# Stage lines for the long scripts (setup-machine, build-all, make-packages, tests/run-all,
# demo/run), sourced by them. A stage's own output goes to a log file; the terminal gets one
# line when the stage ends, with the time it took, and in between a short line at least every
# 20 s, so a busy run is never mistaken for a stuck one. A failing stage prints the last lines
# of its log and the log's path.
#   . tools/progress.sh
#   stage KIND LABEL LOG COMMAND [ARG...]    runs COMMAND, output appended to LOG
#       KIND: ninja (counts ninja's [done/total] steps), apt (counts packages unpacked and set
#       up), cc (counts the files a make-driven build compiles), plain (time only)
#   stage_line LABEL SECONDS [TEXT]            "== LABEL: TEXT (time)"
# ONDREL_LOG_DIR names the folder of the logs (default: build/logs of the checkout).

: "${ONDREL_LOG_DIR:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/logs}"

# elapsed SECONDS: "12 s" or "3 min 05 s"
elapsed() {
  if [ "$1" -lt 60 ]; then echo "$1 s"; else printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60)); fi
}

stage_line() {
  echo "== $1: ${3:+$3 }($(elapsed "$2"))"
}

# Reads the command's output: every line goes to the log; what it says about progress is
# shown now and then. Timeouts of read let a long quiet step still get its line.
_stage_filter() {
  local kind=$1 label=$2 log=$3 start=$4
  local line="" part="" shown=$SECONDS said="" now="" unpacked=0 setup=0 compiled=0 status
  while :; do
    if IFS= read -r -t 5 line; then
      line=$part$line part=""
      printf '%s\n' "$line" >>"$log"
      case $kind:$line in
      ninja:\[*/*\]*) now=${line%%]*}; now="${now#[} steps" ;;
      apt:Unpacking\ *) unpacked=$((unpacked + 1)); now="$unpacked unpacked, $setup set up" ;;
      apt:Setting\ up\ *) setup=$((setup + 1)); now="$unpacked unpacked, $setup set up" ;;
      cc:*\ -c\ *) compiled=$((compiled + 1)); now="$compiled files compiled" ;;
      esac
    else
      status=$?
      if [ $status -le 128 ]; then
        # End of the output (a last line without its line end included).
        [ -z "$part$line" ] || printf '%s\n' "$part$line" >>"$log"
        break
      fi
      part=$part$line
    fi
    if [ $((SECONDS - shown)) -ge 20 ] || { [ -n "$now" ] && [ "$now" != "$said" ] && [ $((SECONDS - shown)) -ge 10 ]; }; then
      echo "   $label: ${now:-running} ($(elapsed $((SECONDS - start))))"
      said=$now shown=$SECONDS
    fi
  done
}

stage() {
  local kind=$1 label=$2 log=$3 start=$SECONDS status=0
  # With pipefail the pipeline fails when the command does; without it, look at the command.
  shift 3
  mkdir -p "$(dirname "$log")"
  : >"$log"
  "$@" </dev/null 2>&1 | _stage_filter "$kind" "$label" "$log" "$start" || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "== $label: FAILED after $(elapsed $((SECONDS - start))) (exit status $status); the last lines of its log:"
    tail -n 40 "$log" | sed 's/^/   | /'
    echo "== $label: the whole log is $log"
    return "$status"
  fi
  case $kind in
  ninja) local steps; steps=$(grep -c '^\[[0-9]*/[0-9]*\]' "$log" || true)
         stage_line "$label" $((SECONDS - start)) "$steps steps" ;;
  cc)    stage_line "$label" $((SECONDS - start)) "$(grep -c -e ' -c ' "$log" || true) files compiled" ;;
  apt)   stage_line "$label" $((SECONDS - start)) "$(grep -c '^Setting up ' "$log" || true) packages set up, log $log" ;;
  *)     stage_line "$label" $((SECONDS - start)) "done" ;;
  esac
}
