#!/bin/sh
# EncryptString/DecryptString through the component, called as the browser
# does, against the bare CryptoAPI calls they make. Prints a Markdown section.
#   bench-cipher.sh PREFIX RUNS
set -eu
cd "$(dirname "$0")/.."
prefix=$1
runs=$2
bench=build/win64/tests/component/cipher_bench.exe
dll=$(tools/wine/run.sh "$prefix" winepath -w "$(pwd)/build/win64/component/Kestrova.dll" 2>/dev/null | tr -d '\r')
out=$(/usr/bin/time -f '%M' -o build/bench/time.txt tools/wine/run.sh "$prefix" "$bench" "$dll" 200 "$runs" | tr -d '\r')
memory=$(cat build/bench/time.txt)
line() { printf '%s\n' "$out" | awk -v op="$1" '$1 == op { printf "| %s | %.3f | %.3f | %.2f |\n", op, $2 / 1e6, $3 / 1e6, $2 / $3 }'; }
echo ""
echo "## Cipher calls through the component against bare CryptoAPI"
echo ""
echo "Each call makes its own provider context, MD5 hash and RC4 key and releases them, on both sides;"
echo "medians of $((runs * 200)) calls of each side, taken in turn, one process (peak memory $memory kB)."
echo ""
echo "| Operation | Component (ms per call) | Bare CryptoAPI (ms per call) | Ratio (goal: at most 1.10) |"
echo "|---|---|---|---|"
line encrypt
line decrypt
