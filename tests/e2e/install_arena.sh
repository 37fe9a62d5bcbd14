#!/usr/bin/env bash
# A player's own arena in the installed game: compiled with the installed vexbolt-arena without
# OUTDIR (into ~/.local/share/vexbolt/arenas when XDG_DATA_HOME is not set), it is offered in the
# menu of the installed game, started from a folder that has nothing to do with the game.
source "$(dirname "$0")/lib.sh"

command -v cmake >/dev/null || e2e_skip "cmake is not installed"
PREFIX=$E2E_DIR/prefix
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_DIR/install.log" 2>&1 ||
  { cat "$E2E_DIR/install.log" >&2; e2e_fail "cmake --install failed"; }
[ -x "$PREFIX/bin/vexbolt-arena" ] || e2e_fail "vexbolt-arena is not installed beside vexbolt"

PLAYER_HOME=$E2E_DIR/home
WORK=$E2E_DIR/elsewhere
mkdir -p "$PLAYER_HOME" "$WORK"
export HOME=$PLAYER_HOME
unset XDG_DATA_HOME XDG_CONFIG_HOME
OWN=$PLAYER_HOME/.local/share/vexbolt/arenas

e2e_compile_own_arena "$PREFIX/bin/vexbolt-arena" "$OWN"

# The installed arenas after the sample: alley (the player's), crossroads, foundry, lattice, pit.
GAME=$PREFIX/bin/vexbolt
e2e_start
e2e_key Right Return
e2e_wait_line "$OUT" '^Level: ' 30
[ "$(grep '^Level: ' "$OUT")" = "Level: $OWN/alley.level (Back Alley)" ] ||
  e2e_fail "Right, Enter played: $(grep '^Level: ' "$OUT")"
grep -q "^Error" "$ERR" && e2e_fail "the own arena reports an error: $(grep '^Error' "$ERR")"
# Its 3DS file, named by full path, is read although the game plays in the installed data folder.
e2e_wait_line "$OUT" "^Building display list for $OWN/resources/alley.3ds" 10
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=
echo PASS
