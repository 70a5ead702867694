# Sourced by the Wine stages of scripts/test.d: each stage gets a Wine prefix
# of its own, never the user's, created afresh for every run.

# r2q_wine_env PREFIX: the settings every Wine call of the stage runs with.
r2q_wine_env() {
  export WINEPREFIX=$1
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts: nothing here needs them. No menu
  # entries or file associations written into the host's desktop either.
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
}

# r2q_wine_prefix_create: makes $WINEPREFIX anew. Run it inside the X server
# the stage's programs will use: the prefix's desktop process stays on it.
r2q_wine_prefix_create() {
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; return 1; }
  wineserver -w
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # Unmanaged windows: with the window manager's handshake, every modal box
  # costs about two seconds.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
}
