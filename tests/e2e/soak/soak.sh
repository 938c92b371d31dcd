#!/usr/bin/env bash
# Soak: many level attempts played by the autoplay bot (win, idle and block mixed) in several processes at
# once, then a check of every log for sanitizer reports, leaks, exceptions and error lines, and of the resident
# memory of the longest run, read from /proc at the beginning of each attempt and compared between its first
# attempt on the second pass through the level list and its last.
#
#   soak.sh PROGRAM          (CTest runs it under the label soak: ./test -L soak)
#
# SOAK_ATTEMPTS (default 504) attempts in all, over SOAK_JOBS (default 8) processes; SOAK_RSS_GROWTH_KB
# (default 16384) is how much the long run's anonymous resident memory may grow; SOAK_KEEP=1 keeps the logs.
set -uo pipefail

program=${1:?usage: soak.sh PROGRAM}
attempts=${SOAK_ATTEMPTS:-504}
jobs=${SOAK_JOBS:-8}
allowed_growth_kb=${SOAK_RSS_GROWTH_KB:-16384}
modes=(win idle block)

work=$(mktemp -d "${TMPDIR:-/tmp}/slowstrike-soak.XXXXXX")
if [ "${SOAK_KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
# Leaks are reported when each process ends; a report makes its exit status non-zero as well.
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# The anonymous part of the resident memory (heap and stacks) is what a leak or a growing cache makes grow; the
# mapped program and libraries (a sanitized program is large) come and go with the machine's page cache.
memory_kb() { awk '/^(VmRSS|RssAnon):/ { printf "%s ", $2 }' "/proc/$1/status" 2>/dev/null; }
attempts_begun() { grep -c '^\[GameManager.CoStartLevel\] Level:' "$1"; }

start=$SECONDS
pids=()
for ((job = 0; job < jobs; job++)); do
  mode=${modes[job % ${#modes[@]}]}
  share=$((attempts / jobs + (job < attempts % jobs ? 1 : 0)))
  echo "$mode $share" > "$work/job$job.plan"
  # AddressSanitizer holds up to 256 MB of freed memory back to catch late uses, so the resident memory of a
  # sanitized run climbs for hundreds of attempts however flat the game is; the long run (job 0) keeps less.
  quarantine=""
  [ "$job" -eq 0 ] && quarantine=":quarantine_size_mb=16"
  # The seconds of game clock only stop a bot that no longer finishes its attempts.
  ASAN_OPTIONS="$ASAN_OPTIONS$quarantine" "$program" --headless --fixed-dt 0.0166667 --autoplay="$mode" \
    --levels "$share" --seconds $((share * 120)) --data-dir "$work/data$job" > "$work/job$job.log" 2>&1 &
  pids+=($!)
done

# Job 0 has a share as large as any: its memory is read every second, and the reading nearest the beginning
# of each attempt is kept, so that the first and last compared are taken at the same point of a level (the
# first once content is loaded and caches are warm, the last before the program's teardown frees memory).
long=${pids[0]}
share0=$(cut -d' ' -f2 "$work/job0.plan")
start_rss="" start_anon="" start_attempt="" end_rss="" end_anon="" peak_anon=0 seen=0
while kill -0 "$long" 2>/dev/null; do
  read -r rss anon <<< "$(memory_kb "$long")"
  begun=$(attempts_begun "$work/job0.log")
  if [ -n "${anon:-}" ] && [ "$begun" -gt "$seen" ] && [ "$begun" -le "$share0" ]; then
    seen=$begun
    echo "attempt $begun began: resident $rss kB, anonymous $anon kB" >> "$work/memory.txt"
  fi
  sleep 1
done

# Each level's content is loaded and cached the first time it is played, so the memory is steady only from
# the second pass through the level list on: the comparison starts at the first attempt that replays a level
# (the second attempt for a run that repeats one level), and ends at the last attempt.
levels=$(grep -x -E 'Levels/[^ ]+/Level' "$work/job0.log" | sort -u | wc -l)
baseline=$((levels + 1))
[ "$baseline" -lt "$seen" ] || baseline=2
while read -r _ attempt _ _ rss _ _ anon _; do
  attempt=${attempt%:}
  [ "$attempt" -ge "$baseline" ] || continue
  [ -z "$start_anon" ] && start_rss=$rss start_anon=$anon start_attempt=$attempt
  end_rss=$rss end_anon=$anon
  [ "$anon" -gt "$peak_anon" ] && peak_anon=$anon
done < <(cat "$work/memory.txt" 2>/dev/null)

failures=0
fail() {
  echo "soak: $*"
  failures=$((failures + 1))
}
played=0
declare -A played_by_mode
for ((job = 0; job < jobs; job++)); do
  wait "${pids[job]}"
  status=$?
  read -r mode share < "$work/job$job.plan"
  log=$work/job$job.log
  [ "$status" -eq 0 ] || fail "job $job ($mode) exited with status $status"
  if grep -q "^slowstrike: $share level attempts finished$" "$log"; then
    played=$((played + share))
    played_by_mode[$mode]=$((${played_by_mode[$mode]:-0} + share))
  else
    fail "job $job ($mode) did not finish its $share attempts ($(($(attempts_begun "$log") - 1)) ended)"
  fi
  # Sanitizer reports, uncaught or logged exceptions, and the log's error and assert lines.
  problems=$(grep -n -i -E 'Sanitizer|runtime error|exception|terminate called|^(error|assert): ' "$log")
  if [ -n "$problems" ]; then
    fail "job $job ($mode) logged $(wc -l <<< "$problems") problem lines, the first ones:"
    head -n 5 <<< "$problems" | sed 's/^/    /'
  fi
done

echo "soak: $played attempts (win ${played_by_mode[win]:-0}, idle ${played_by_mode[idle]:-0}," \
  "block ${played_by_mode[block]:-0}) in $jobs processes, $((SECONDS - start)) s"
if [ -z "$start_anon" ]; then
  fail "the long run's memory was never read after its first pass through the levels"
else
  growth=$((end_anon - start_anon))
  echo "soak: long run memory at attempt $start_attempt ($levels levels played once before it): resident" \
    "$start_rss kB, anonymous $start_anon kB;" \
    "at its last (attempt $seen): resident $end_rss kB, anonymous $end_anon kB (at most $peak_anon kB)"
  echo "soak: anonymous memory grew by $growth kB, $allowed_growth_kb kB allowed"
  [ "$growth" -le "$allowed_growth_kb" ] || fail "the long run's anonymous memory grew by $growth kB"
fi
if [ "${SOAK_KEEP:-0}" = 1 ]; then echo "soak: logs kept in $work"; fi
if [ "$failures" -ne 0 ]; then
  echo "soak: $failures problems"
  exit 1
fi
echo "soak: no sanitizer report, leak, exception or error line"
