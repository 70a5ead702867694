#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests lack.
# Usage: scripts/install-deps.sh [base] [gui] [windows] [fuzz] [bench] [deb] [web] (default: all)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(base gui windows fuzz bench deb web)

pkgs=()
for g in "${groups[@]}"; do
  case "$g" in
    # The file systems the output suites mount: ext2, btrfs, FAT through FUSE.
    base) pkgs+=(cmake ninja-build g++ googletest libgtest-dev python3 time acl attr e2fsprogs
                 btrfs-progs dosfstools fusefat) ;;
    gui) pkgs+=(qt6-base-dev libgl-dev xvfb xauth x11-utils imagemagick qt6-translations-l10n openbox
                librsvg2-bin dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
                orca speech-dispatcher speech-dispatcher-espeak-ng xdotool procps
                fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-liberation2 fonts-croscore) ;;
    windows) pkgs+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
                    wine wine64 fonts-wine fonts-liberation xvfb xauth x11-utils zip wixl msitools
                    librsvg2-bin icoutils) ;;
    fuzz) pkgs+=(clang libclang-rt-14-dev valgrind) ;;
    bench) pkgs+=(libbenchmark-dev mawk gawk time hyperfine) ;;
    # diffoscope shows where two builds of a release differ.
    deb) pkgs+=(dpkg-dev file lintian desktop-file-utils appstream man-db diffoscope-minimal) ;;
    # The page's compiler, node for its tests, the two browsers they drive
    # (puppeteer-core comes from npm at test time), a network namespace, and
    # orca with what it needs on a private X server for the page's test.
    web) pkgs+=(emscripten chromium firefox-esr iproute2 util-linux
                xvfb dbus-bin at-spi2-core orca speech-dispatcher speech-dispatcher-espeak-ng xdotool python3)
         command -v node >/dev/null || pkgs+=(nodejs)
         command -v npm >/dev/null || pkgs+=(npm) ;;
    *) echo "install-deps: unknown group $g" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "install-deps: installing ${missing[*]}"
# Another package manager run (automatic updates at boot) holds the lock:
# waited for, a few minutes at most.
wait_lock=(-o DPkg::Lock::Timeout=300)
if ! $sudo apt-get "${wait_lock[@]}" update -qq ||
   ! DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends \
       "${missing[@]}" >/dev/null; then
  echo "install-deps: apt-get failed (if another package manager held its lock for 300 s, run this again once it is done)" >&2
  exit 1
fi
