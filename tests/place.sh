#!/usr/bin/env bash
# Runs a test. When KZR_TEST_PLACES names a pipe that holds one byte per free place, first takes a
# byte, waiting until a place is free, and gives it back once the test has ended: scripts/test.sh
# shares the machine's places between the two trees whose tests run at the same time, so that
# together they never run more tests at once than there are places, and the tree whose tests last
# longer takes the places the other one leaves. The test itself does not inherit the pipe; the time
# ctest tells for a test includes its wait for a place.
# A test killed outright keeps its place; a test that has waited ten minutes for one runs anyway.
set -u
[ -n "${KZR_TEST_PLACES:-}" ] || exec "$@"
exec {places}<>"$KZR_TEST_PLACES"
place=
read -r -n 1 -t 600 -u "$places" place || true
"$@" {places}>&-
status=$?
[ -z "$place" ] || printf %s "$place" >&"$places"
exit "$status"
