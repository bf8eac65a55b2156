# Sourced by the CI scripts. `phase NAME COMMAND...` runs the command between
# two headings and prints its wall time; with VELQUOR_PHASE_TIMES naming a
# file, the time is also appended there, so .ci/run can sum up every phase
# at the end, those of scripts/fuzz.sh included.
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  local took=$((SECONDS - start))
  echo "== $name: $took s"
  [ -z "${VELQUOR_PHASE_TIMES:-}" ] || printf '%-16s %5d s\n' "$name" "$took" >> "$VELQUOR_PHASE_TIMES"
}
