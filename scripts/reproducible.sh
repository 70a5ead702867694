# Sourced by the build scripts, from the top of the checkout: a release's
# bytes depend on the commit alone, not on the caller's clock, time zone,
# locale or umask (the compilers, Qt's rcc, cpack, the zip and the MSI read
# these).
umask 022
export LC_ALL=C.UTF-8 TZ=UTC
# The commit's time, unless the caller gives one; outside a git checkout, the
# date of the changelog's latest entry.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=
  if [ -z "$SOURCE_DATE_EPOCH" ]; then
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' res/linux/changelog | head -n 1)" +%s)
  fi
fi
export SOURCE_DATE_EPOCH

# r2q_sha256sums DIR FILE...: DIR/SHA256SUMS, the files named relative to DIR,
# for `sha256sum -c` where they are.
r2q_sha256sums() {
  local dir=$1
  shift
  (cd "$dir" && sha256sum -- "$@") >"$dir/SHA256SUMS.tmp"
  mv "$dir/SHA256SUMS.tmp" "$dir/SHA256SUMS"
}
