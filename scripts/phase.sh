# Sourced by the CI scripts. `phase NAME COMMAND...` runs the command between
# two headings and prints its wall time; with VELQUOR_PHASE_TIMES naming a
# file, the time is also appended there, so .ci/run can sum up every phase
# at the end, those of scripts/fuzz.sh included.
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  local line
  line=$(printf '%-16s %5d s' "$name" $((SECONDS - start)))
  echo "== $name: $((SECONDS - start)) s"
  if [ -n "${VELQUOR_PHASE_TIMES:-}" ]; then echo "$line" >> "$VELQUOR_PHASE_TIMES"; fi
}
