# Sourced by the CI scripts. `phase NAME COMMAND...` runs the command between
# two headings, prints its result and wall time and returns its status; with
# VELQUOR_PHASE_TIMES naming a file, the line is also appended there, so
# scripts/test.sh can list every phase at the end, those of scripts/fuzz.sh
# included.
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local took=$((SECONDS - start)) result=passed
  [ "$status" -eq 0 ] || result="FAILED (exit $status)"
  echo "== $name: $result, $took s"
  [ -z "${VELQUOR_PHASE_TIMES:-}" ] || printf '%-16s %5d s  %s\n' "$name" "$took" "$result" >> "$VELQUOR_PHASE_TIMES"
  return "$status"
}
