# A whole match played back from its recording through the real window.
vexbolt_e2e(match_full match_full.sh)
