#!/bin/sh
# Flies the demo and every demo and example scenario with its script through two builds of
# vesselhost, saving each, and compares what they wrote byte for byte, each build's own
# installation and output folder read as one name. Where two files differ, it prints the
# largest relative difference of the numbers on their differing lines (a change in the order
# of a sum shows in trailing digits only).
#
#   bench/compare_flights.sh OLD_VESSELHOST NEW_VESSELHOST [WORK_DIR]
#
# Each vesselhost flies its own installation (the build tree it lies in). Exit status 0 when
# every output is the same, 1 when any differs, 2 on a usage error.
set -eu

if [ $# -lt 2 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  if [ $# -ge 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then exit 0; else exit 2; fi
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-$(mktemp -d)}
for exe in "$old" "$new"; do
  [ -x "$exe" ] || { echo "compare_flights: $exe is not an executable vesselhost" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")/.." && pwd)

fly() {  # fly EXE OUT_DIR
  rm -rf "$2"
  mkdir -p "$2"
  "$1" demo --output "$2/demo" > "$2/demo.txt" 2>&1 || true
  for scn in "$here"/data/Scenarios/Demo/*.scn "$here"/data/Scenarios/Examples/*.scn; do
    script=${scn%.scn}.script
    [ -f "$script" ] || continue
    name=$(basename "$(dirname "$scn")")_$(basename "$scn" .scn)
    "$1" run "$scn" --script "$script" --save "$2/$name.scn" --events "$2/$name.jsonl" \
      --no-progress > "$2/$name.txt" 2>&1 || true
  done
}

fly "$old" "$work/old"
fly "$new" "$work/new"

# same OLD_FILE NEW_FILE: 0 when they are the same but for the folders' names; else prints
# how they differ.
same() {
  python3 - "$1" "$2" "$work/old" "$(dirname "$old")" "$work/new" "$(dirname "$new")" <<'PY'
import re, sys
number = re.compile(r'[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?')
def lines(path, out, root):
    data = open(path, 'rb').read()
    out, root = out.encode(), root.encode()
    return data.replace(out, b'OUT').replace(root, b'ROOT').decode('utf-8', 'replace').splitlines()
a, b = lines(sys.argv[1], *sys.argv[3:5]), lines(sys.argv[2], *sys.argv[5:7])
if a == b:
    sys.exit(0)
worst, count = 0.0, abs(len(a) - len(b))
for x, y in zip(a, b):
    if x == y:
        continue
    count += 1
    nx, ny = number.findall(x), number.findall(y)
    if len(nx) != len(ny) or number.sub('#', x) != number.sub('#', y):
        worst = float('inf')
        continue
    for p, q in zip(nx, ny):
        p, q = float(p), float(q)
        if p != q:
            worst = max(worst, abs(p - q) / max(abs(p), abs(q)))
how = '(text differs)' if worst == float('inf') else f'{worst:.3g}'
print(f"differs: {sys.argv[1][2:]}: {count} lines, largest relative difference of a number {how}")
sys.exit(1)
PY
}

status=0
cd "$work/old"
for f in $(find . -type f | sort); do
  if [ ! -f "$work/new/$f" ]; then
    echo "only in the old build's output: $f"
    status=1
  elif ! cmp -s "$f" "$work/new/$f" && ! same "$f" "$work/new/$f"; then
    status=1
  fi
done
cd "$work/new"
for f in $(find . -type f | sort); do
  [ -f "$work/old/$f" ] || { echo "only in the new build's output: $f"; status=1; }
done
if [ $status = 0 ]; then
  echo "all $(find . -type f | wc -l) outputs the same, byte for byte but for the folders' names"
fi
exit $status
