#!/bin/sh
# scripts_test.sh SOURCE_DIR
# Runs scripts/test.sh and scripts/demo.sh from a copy of scripts/ in which
# setup.sh does nothing, with stand-ins for cmake and ctest that record their
# arguments, the probe's answer forced both ways through KESTROVA_RUNS_32_BIT;
# and the probe itself on loaders that are missing or that no kernel starts.
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

mkdir -p "$work/root/scripts" "$work/bin"
cp "$source_dir/scripts/test.sh" "$source_dir/scripts/demo.sh" "$source_dir/scripts/runs-32-bit.sh" \
   "$work/root/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$work/root/scripts/setup.sh"
# ctest: 5 tests carry the label "wine", 8 in all; each run passes all it runs.
cat > "$work/bin/ctest" <<'STUB'
#!/bin/sh
echo "ctest $*" >> "$CALLS"
case " $* " in
*" -N -L wine "*) echo "Total Tests: 5" ;;
*" -LE wine "*) echo "100% tests passed, 0 tests failed out of 3" ;;
*) echo "100% tests passed, 0 tests failed out of 8" ;;
esac
STUB
# cmake: succeeds, unless CMAKE_FAILS is set (the demo then stops at its build).
cat > "$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >> "$CALLS"
[ -z "${CMAKE_FAILS:-}" ]
STUB
chmod +x "$work/bin/"* "$work/root/scripts/"*
export CALLS="$work/calls" PATH="$work/bin:$PATH"

# run CASE_NAME ANSWER SCRIPT [VAR=VALUE...]: runs it, leaving out, code and calls.
run() {
    case_name=$1 answer=$2 script=$3
    shift 3
    : > "$CALLS"
    out=$(cd "$work/root" && env KESTROVA_RUNS_32_BIT="$answer" "$@" sh "scripts/$script" 2>&1)
    code=$?
    calls=$(cat "$CALLS")
}
has() { printf '%s\n' "$1" | grep -qF -- "$2"; }

run "test.sh where 32-bit programs cannot run" no test.sh
[ "$code" -eq 0 ] || fail "exit code $code"
has "$out" 'skipped: the 5 Wine tests of win32 (stage "win32 under Wine"), because KESTROVA_RUNS_32_BIT=no says this machine cannot run 32-bit programs' ||
    fail "no line naming the skipped stage and why"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "27 passed, 0 failed, 5 skipped" ] || fail "closing line: $(printf '%s\n' "$out" | tail -n 1)"
has "$calls" "cmake --build --preset win32" || fail "the win32 build was not built"
has "$calls" "cmake --install build/win32 --prefix dist/win32" || fail "the win32 build was not installed"
has "$calls" "ctest --preset win32 -LE wine" || fail "the win32 checks without Wine did not run"
has "$calls" "ctest --preset win64 -LE wine" && fail "win64 lost its Wine tests"

run "test.sh where 32-bit programs run" yes test.sh
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "32 passed, 0 failed, 0 skipped" ] || fail "closing line: $(printf '%s\n' "$out" | tail -n 1)"
has "$calls" "-LE wine" && fail "tests were left out"
has "$out" "skipped:" && fail "a stage was called skipped"

run "demo.sh asked for win32 where it cannot run" no demo.sh DEMO_TARGET=win32
[ "$code" -ne 0 ] || fail "exit code 0"
has "$out" "The win32 demo cannot run on this machine: KESTROVA_RUNS_32_BIT=no says" || fail "no reason given: $out"
[ -z "$calls" ] || fail "it went on to build: $calls"

run "demo.sh by default where 32-bit programs cannot run" no demo.sh CMAKE_FAILS=1
[ "$(printf '%s\n' "$out" | head -n 1)" = "This machine cannot run 32-bit programs: KESTROVA_RUNS_32_BIT=no says this machine cannot run 32-bit programs." ] ||
    fail "first line: $(printf '%s\n' "$out" | head -n 1)"
has "$calls" "cmake --preset win64" || fail "the 64-bit build was not built"
has "$calls" "win32" && fail "the 32-bit build was built"

run "demo.sh by default where 32-bit programs run" yes demo.sh CMAKE_FAILS=1
has "$calls" "cmake --preset win32" || fail "the 32-bit build was not built"
has "$out" "cannot run 32-bit" && fail "said it cannot run them"

# The probe's own detection, without the forced answer.
probe() { case_name=$1; out=$(env -u KESTROVA_RUNS_32_BIT sh "$source_dir/scripts/runs-32-bit.sh" "$2"); code=$?; }
probe "probe: no 32-bit Wine" "$work/no-such-loader"
[ "$code" -eq 1 ] && has "$out" "the 32-bit Wine ($work/no-such-loader, package wine32:i386) is not installed" || fail "$code: $out"
printf '\177ELF, and nothing a kernel can load' > "$work/broken-loader"
chmod +x "$work/broken-loader"
probe "probe: a loader the kernel refuses" "$work/broken-loader"
[ "$code" -eq 1 ] && has "$out" "this kernel cannot run 32-bit programs" || fail "$code: $out"
case_name="probe: one line" ; [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$out"

[ "$failures" -eq 0 ] && echo "all cases pass"
exit "$failures"
