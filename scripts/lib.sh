# Sourced by the scripts and docs/make-*: what they share about Wine, the
# private X display and building. Functions only; sourcing runs nothing.
# Paths are relative to the source tree, where every caller works.

# The name a message starts with: the calling script's.
morvane_name() { basename "$0"; }

# morvane_bad_usage MESSAGE: says MESSAGE and the calling script's usage
# (its own usage function) on stderr, and exits 2.
morvane_bad_usage() {
  echo "$(morvane_name): $*" >&2
  usage >&2
  exit 2
}

# morvane_whole_number VALUE MAX: true when VALUE is a whole number from 1
# to MAX, written plainly (no sign, no leading zero). No longer than MAX, so
# that the shell's arithmetic never meets a number too large for it.
morvane_whole_number() {
  [[ $1 =~ ^[1-9][0-9]*$ ]] && [ ${#1} -le ${#2} ] && [ "$1" -le "$2" ]
}

# morvane_wine_env STATE: Wine's environment for the prefix kept in
# STATE/prefix (32-bit, quiet), never the user's own ~/.wine.
morvane_wine_env() {
  export WINEPREFIX="$1/prefix"
  export WINEARCH=win32
  export WINEDEBUG=-all
  # No Mono or Gecko install prompts in a fresh prefix, and no menu entries
  # in the user's desktop for shortcuts that installers under test create.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# morvane_display_alive STATE: true, with DISPLAY exported, when the Xvfb
# recorded in STATE/display still runs.
morvane_display_alive() {
  local n pid
  [ -f "$1/display" ] || return 1
  read -r n pid <"$1/display"
  kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] || return 1
  export DISPLAY=":$n"
}

# morvane_start_display STATE: starts a private 1024x768 Xvfb, records it
# in STATE/display and exports DISPLAY. Xvfb picks a free display itself
# and writes its number once it accepts connections: no race with other
# runs choosing a number at the same time. Returns 1, saying why on stderr,
# when Xvfb does not start.
morvane_start_display() {
  local state=$1 n="" pid
  : >"$state/displayfd"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$state/displayfd" </dev/null >"$state/xvfb.log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    read -r n <"$state/displayfd" || true
    [ -n "$n" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$n" ]; then
    echo "$(morvane_name): could not start Xvfb, see $state/xvfb.log" >&2
    return 1
  fi
  echo "$n $pid" >"$state/display"
  export DISPLAY=":$n"
}

# morvane_stop_display STATE: ends the Xvfb recorded in STATE/display.
morvane_stop_display() {
  local pid
  [ -f "$1/display" ] || return 0
  read -r _ pid <"$1/display"
  kill "$pid" 2>/dev/null || true
  rm -f "$1/display"
}

# Prints a build's output without its progress lines: the failed commands
# and the compiler's messages. The whole output when nothing else is left.
morvane_show_errors() {
  if grep -vE '^\[[0-9]+/[0-9]+\] ' "$1" | grep -q .; then
    grep -vE '^\[[0-9]+/[0-9]+\] ' "$1" >&2
  else
    cat "$1" >&2
  fi
}

# morvane_build PRESET TARGET...: configures build/PRESET when it has not
# been configured, then builds the targets. Says on stderr when a build is
# under way (nothing when everything is up to date); on failure shows the
# errors on stderr and returns 1.
morvane_build() {
  local preset=$1 log status=0
  shift
  log=$(mktemp "${TMPDIR:-/tmp}/morvane-build.XXXXXX")
  if [ ! -f "build/$preset/CMakeCache.txt" ] || [ ! -f "build/$preset/build.ninja" ]; then
    echo "$(morvane_name): configuring and building $* (preset $preset); a first build takes a while" >&2
    if ! cmake --preset "$preset" >"$log" 2>&1; then
      echo "$(morvane_name): configuring preset $preset failed:" >&2
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
  elif ! cmake --build --preset "$preset" --target "$@" -- -n 2>/dev/null |
         grep -q 'no work to do'; then
    echo "$(morvane_name): building $* (preset $preset)" >&2
  fi
  cmake --build --preset "$preset" --target "$@" >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "$(morvane_name): building $* (preset $preset) failed:" >&2
    morvane_show_errors "$log"
  fi
  rm -f "$log"
  return $status
}

# morvane_test_summary PRESET CTEST_EXIT LOG: the lines that scripts/test's
# summary gives for one preset's ctest run, whose output is in LOG: that its
# tests passed, or how many of them failed, then each failed test on a line
# of its own with ctest's verdict (Failed, Timeout, SEGFAULT, Not Run...).
morvane_test_summary() {
  local preset=$1 code=$2 log=$3 counts
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' "$log" |
           tail -n 1)
  if [ "$code" -eq 0 ] && [ -n "$counts" ]; then
    echo "$preset: all ${counts#* } tests passed"
    return
  fi
  if [ -n "$counts" ]; then
    echo "$preset: ${counts% *} of ${counts#* } tests FAILED (ctest exit $code):"
  else
    echo "$preset: ctest FAILED (exit $code) before any test ran"
  fi
  sed -n '/^The following tests FAILED:/,/^Errors while running CTest/s/^[[:space:]]*[0-9][0-9]* - /  /p' "$log"
}
