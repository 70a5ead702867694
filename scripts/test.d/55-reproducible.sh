#!/usr/bin/env bash
# The releases are reproducible: HEAD cloned twice into two folders of other
# names and depths, each built by scripts/build-deb.sh and
# scripts/build-windows.sh (the page with them), the second after the first,
# with another time zone, umask, locale and job count; every artifact (the
# .deb, the page, the two Windows programs, the zip, the MSI, the Linux
# programs as linked, their SHA256SUMS) must be the same bytes. A file that
# differs is named, and compared by diffoscope where it is installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$(date +%s)
fail() { echo "55-reproducible: $*" >&2; exit 1; }
scripts/install-deps.sh base gui windows deb web

commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "55-reproducible: the changes not committed are not in the clones"
work=$(mktemp -d "${TMPDIR:-/tmp}/r2q-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

# build DIR UMASK VAR=VALUE...: a clean clone of the commit in DIR, built with
# that umask and environment; its log in DIR.log.
build() {
  local dir=$1 mask=$2
  shift 2
  mkdir -p "$(dirname "$dir")"
  if ! (umask "$mask" &&
        git clone -q --no-checkout "$root" "$dir" && git -C "$dir" checkout -q --detach "$commit" &&
        cd "$dir" && env "$@" bash scripts/build-deb.sh && env "$@" bash scripts/build-windows.sh) \
       >"$dir.log" 2>&1; then
    tail -n 40 "$dir.log" >&2
    fail "the build in $dir failed"
  fi
}

first=$work/a/rivo2quildo
second=$work/second/of/the/builds/r2q
echo "55-reproducible: $commit built in $first"
build "$first" 022 TZ=UTC LC_ALL=C.UTF-8 CMAKE_BUILD_PARALLEL_LEVEL=$((jobs + 2))
first_done=$(date +%s)
# The second starts in a later second than the first ended.
while [ "$(date +%s)" -le "$first_done" ]; do sleep 0.2; done
echo "55-reproducible: built again in $second (TZ=Asia/Tokyo, umask 077, LC_ALL=POSIX, $(( (jobs + 1) / 2 )) jobs)"
build "$second" 077 TZ=Asia/Tokyo LC_ALL=POSIX CMAKE_BUILD_PARALLEL_LEVEL=$(( (jobs + 1) / 2 ))

# What the build scripts list in their SHA256SUMS, the lists themselves, and
# the Linux programs before the package strips them (their build IDs).
artifacts=()
for sums in build/deb/SHA256SUMS build/mingw/SHA256SUMS build/web/web/SHA256SUMS; do
  [ -s "$first/$sums" ] || fail "no $sums in the first build"
  artifacts+=("$sums")
  while read -r _ name; do
    artifacts+=("$(dirname "$sums")/$name")
  done <"$first/$sums"
done
artifacts+=(build/deb/ui/rivo2quildo build/deb/cli/rivo2quildo-cli)

differ=()
for f in "${artifacts[@]}"; do
  [ -f "$first/$f" ] && [ -f "$second/$f" ] || fail "$f is missing from a build"
  cmp -s "$first/$f" "$second/$f" || differ+=("$f")
done
for f in "${differ[@]}"; do
  echo "55-reproducible: $f differs ($(stat -c %s "$first/$f") and $(stat -c %s "$second/$f") bytes)" >&2
  if command -v diffoscope >/dev/null; then
    timeout 600 diffoscope --no-progress --text - "$first/$f" "$second/$f" 2>&1 | head -n 300 >&2 || true
  fi
done
[ ${#differ[@]} -eq 0 ] || fail "${#differ[@]} of ${#artifacts[@]} files differ between the two builds"

# Each list checks in its own folder; a download alone beside its list checks
# as the README says, and fails once changed.
for sums in build/deb/SHA256SUMS build/mingw/SHA256SUMS build/web/web/SHA256SUMS; do
  (cd "$first/$(dirname "$sums")" && sha256sum --quiet -c SHA256SUMS) || fail "$sums does not check"
done
download=$work/download
mkdir "$download"
cp "$first/build/mingw/SHA256SUMS" "$first"/build/mingw/rivo2quildo-*-x64.msi "$download/"
(cd "$download" && sha256sum --ignore-missing -c SHA256SUMS) || fail "the MSI alone beside SHA256SUMS does not check"
printf x >>"$(ls "$download"/rivo2quildo-*-x64.msi)"
if (cd "$download" && sha256sum --ignore-missing -c SHA256SUMS) >/dev/null 2>&1; then
  fail "a changed MSI checks against SHA256SUMS"
fi
cat "$first"/build/{deb,mingw,web/web}/SHA256SUMS
echo "55-reproducible: ${#artifacts[@]} files the same in both builds ($(( $(date +%s) - started )) s)"
