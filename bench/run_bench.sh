#!/usr/bin/env bash
# The bench's main job on a fresh machine: build Release, prepare real frames
# from a photograph nobody here made, and run tervolin_bench over every route.
#
# The photograph is the CC0 picture seeding_by_Clements_Engelhardt.jpg
# (5312x2988) of Debian's lomiri-wallpapers-16.04, decoded with djpeg
# (libjpeg-turbo-progs); the tool crops it to 1920x1080 and 3840x2160. When
# the package cannot be had, the bench says so and uses generated content.
# Extra arguments go to tervolin_bench (e.g. --seconds 2).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "building tervolin_bench (Release)..." >&2
cmake --preset release >/dev/null
cmake --build --preset release --target tervolin_bench --parallel "$(nproc)" >/dev/null

data=build/bench-data
mkdir -p "$data"
photo_name=seeding_by_Clements_Engelhardt.jpg
photo=/usr/share/backgrounds/$photo_name
ppm=$data/seeding.ppm

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else return 1; fi; }

prepare_photo() {
  [ -s "$ppm" ] && return 0
  if [ ! -f "$photo" ]; then
    photo=$data/usr/share/backgrounds/$photo_name
    if [ ! -f "$photo" ]; then
      as_root apt-get update -qq >/dev/null 2>&1 || true
      (cd "$data" && apt-get download -qq lomiri-wallpapers-16.04 >/dev/null 2>&1) || return 1
      dpkg-deb -x "$data"/lomiri-wallpapers-16.04_*.deb "$data" || return 1
      rm -f "$data"/lomiri-wallpapers-16.04_*.deb
    fi
  fi
  if ! command -v djpeg >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      libjpeg-turbo-progs >/dev/null 2>&1 || return 1
  fi
  djpeg -pnm "$photo" >"$ppm.tmp" && mv "$ppm.tmp" "$ppm"
}

if prepare_photo; then
  exec build/release/bin/tervolin_bench --image "$ppm" "$@"
else
  echo "the photograph could not be prepared (package lomiri-wallpapers-16.04 or djpeg missing): using generated content"
  exec build/release/bin/tervolin_bench "$@"
fi
