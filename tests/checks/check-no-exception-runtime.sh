#!/bin/sh
# Static check that neither the C++ exception runtime nor the unwinder came
# into a linked binary, for both targets (no need to run it):
#   check-no-exception-runtime.sh MAP FILE
# MAP is the linker's map of FILE (-Wl,-Map). Passes when
#  - no section the link kept comes from the unwinder (libgcc_eh.a, or an
#    unwind-* object of libgcc.a) or from the exception runtime of the C++
#    library (its eh_* objects, the library's throw helpers in functexcept,
#    the verbose terminate handler and the demangler it prints with);
#  - no kept symbol named __cxa_*, _Unwind_* or __gxx_personality_* is defined
#    anywhere but in slim_runtime.cpp, which stands in for the few the
#    library's inline code names;
#  - FILE, as it ships (stripped), holds none of those names and not the
#    terminate handler's message: an import of them from a runtime DLL, or a
#    runtime linked in any other way, shows there.
# The i686 start-up code names __register_frame_info as a string (it looks for
# a libgcc DLL already loaded, to register the tables of the program with
# it); that is no runtime of ours and is not looked for.
set -eu
map=$1
file=$2
[ -s "$map" ] || { echo "FAIL: no link map $map"; exit 1; }
[ -s "$file" ] || { echo "FAIL: no binary $file"; exit 1; }
status=0
awk -v map="$map" '
    # Symbols of i686 carry one more leading underscore than those of x86_64.
    function runtime_symbol(name) { return name ~ /^_?(__cxa_|_Unwind_|__gxx_personality_)/ }
    function runtime_object(input) {
        if (input ~ /libgcc_eh\.a\(/) return 1
        if (input ~ /libgcc\.a\(unwind-/) return 1
        return input ~ /lib(std|sup)c\+\+\.a\((eh_[^)]*|functexcept\.o|vterminate\.o|cp-demangle\.o)\)$/
    }
    /^Linker script and memory map/ { memory = 1; next }
    !memory { next }
    # " .text$name  0xADDR  0xSIZE  input", or the input on the next line
    # after a long section name: a kept input section and where it came from.
    /^ [^ ]/ && NF == 4 && $2 ~ /^0x/ && $3 ~ /^0x/ { input = $4 }
    /^ [^ ]/ && NF == 1 { input = "" }
    /^  +0x[0-9a-f]+ +0x[0-9a-f]+ +[^ ]/ && NF == 3 { input = $3 }
    input != "" && !(input in seen) { seen[input] = 1; inputs++ }
    input != "" && runtime_object(input) && !(input in reported) {
        reported[input] = 1
        print "FAIL: " map ": the link kept code of " input
        failed = 1
    }
    # "  0xADDR   name": a symbol the kept section defines.
    /^  +0x[0-9a-f]+ +[^ ]+$/ && NF == 2 && runtime_symbol($2) && input !~ /slim_runtime\.cpp\.obj$/ {
        print "FAIL: " map ": " $2 " is defined by " input
        failed = 1
    }
    END {
        if (!memory) { print "FAIL: " map " holds no memory map"; failed = 1 }
        else if (!inputs) { print "FAIL: " map " names no input section that the link kept"; failed = 1 }
        exit failed
    }' "$map" || status=1
for text in __cxa_ _Unwind_ __gxx_personality_ "terminate called"; do
    if grep -aqF "$text" "$file"; then
        echo "FAIL: $file holds the text \"$text\""
        status=1
    fi
done
[ $status -eq 0 ] && echo "$file: no exception runtime, no unwinder"
exit $status
