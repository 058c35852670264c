#!/usr/bin/env bash
# Installs what is missing, builds the library and its driver, and runs the driver on the bundled examples:
# a report on each mesh and its conversion to a quad-dominant base mesh, both written under out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-"$root/build"}
"$root/scripts/build.sh" "$dir"
out="$root/out"
mkdir -p "$out"
for mesh in "$root"/examples/*.obj; do
  name=$(basename "$mesh" .obj)
  echo "demo: qvrtqm info $mesh"
  "$dir/tools/qvrtqm" info "$mesh" | tee "$out/$name.info.txt"
  echo "demo: report written to $out/$name.info.txt"
  echo "demo: qvrtqm convert $mesh $out/$name.base.obj"
  "$dir/tools/qvrtqm" convert "$mesh" "$out/$name.base.obj" | tee "$out/$name.convert.txt"
  echo "demo: base mesh written to $out/$name.base.obj, report to $out/$name.convert.txt"
done
