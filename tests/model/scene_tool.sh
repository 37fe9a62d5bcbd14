#!/bin/bash
# vexbolt-scene prints valid JSON for a readable file (exit 0) and one stderr line for a file
# the reader refuses (exit 1). Arguments: the tool, the seed writer, a work folder.
set -u
tool=$1 seeds=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
"$seeds" "$work" || { echo "could not write fixtures"; exit 1; }
"$tool" "$work/seed-quad.3ds" > "$work/quad.json" || { echo "exit $? on a readable file"; exit 1; }
python3 - "$work/quad.json" <<'PY' || exit 1
import json, sys
scene = json.load(open(sys.argv[1]))
mesh = scene["meshes"][0]
# Two faces in sets 1 and 2 share two corners: 4 vertices become 6.
assert (mesh["fileVertices"], mesh["vertices"], mesh["faces"]) == (4, 6, 2), mesh
assert mesh["materialIds"] == [0], mesh
assert mesh["bounds"]["world"] == {"min": [-1, 0, 0], "max": [0, 0, 1]}, mesh["bounds"]
assert scene["materials"][0]["maps"]["texture1"] == "quad.tif", scene["materials"]
assert scene["lights"][0]["name"] == "Light01", scene["lights"]
PY
: > "$work/empty.3ds"
"$tool" "$work/empty.3ds" > "$work/empty.out" 2> "$work/empty.err"
status=$?
[ "$status" = 1 ] || { echo "exit $status on an empty file"; exit 1; }
[ "$(wc -l < "$work/empty.err")" = 1 ] || { echo "expected one stderr line"; cat "$work/empty.err"; exit 1; }
[ ! -s "$work/empty.out" ] || { echo "output on a refused file"; exit 1; }
echo "vexbolt-scene ok"
