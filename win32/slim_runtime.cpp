// Linked into the deliverables only. They throw no exceptions, but the
// standard library's string and allocation paths name its throw helpers; the
// library's own versions pull in the whole exception runtime, its demangler
// and the thread library (about 100 KB). Ours end the process instead, which
// is what an uncaught exception would do.
//
// What it replaces is internal to GCC 12's libstdc++ and libgcc and to the
// exception model of each target: SEH on x86_64, DWARF-2 tables on i686. With
// another compiler, another major version or another model (on x86_64,
// -fno-asynchronous-unwind-tables alone turns the model to SJLJ) the names
// differ or mean other things, and the library's own runtime would come back
// beside these or call them wrongly, so such a build stops here.
// -DKESTROVA_SLIM_RUNTIME=OFF builds the deliverables without this file.
#if !defined(__GNUC__) || defined(__clang__)
#error "slim_runtime.cpp replaces libstdc++ and libgcc internals of GCC 12; this compiler is not GCC (configure with -DKESTROVA_SLIM_RUNTIME=OFF)"
#elif __GNUC__ != 12
#error "slim_runtime.cpp replaces libstdc++ and libgcc internals of GCC 12; check each replacement against this GCC's library before changing this test (or configure with -DKESTROVA_SLIM_RUNTIME=OFF)"
#endif
#if defined(__x86_64__)
#if !defined(__SEH__) || defined(__USING_SJLJ_EXCEPTIONS__)
#error "slim_runtime.cpp on x86_64 is written for SEH exceptions, and this build uses another model (SJLJ: is -fno-asynchronous-unwind-tables set?)"
#endif
#elif defined(__i386__)
#if defined(__SEH__) || defined(__USING_SJLJ_EXCEPTIONS__)
#error "slim_runtime.cpp on i686 is written for DWARF-2 exceptions, and this build uses another model (SEH or SJLJ)"
#endif
#else
#error "slim_runtime.cpp is written for the x86_64 (SEH) and i686 (DWARF-2) mingw-w64 targets only"
#endif

#include <cstdlib>
#include <new>

namespace std {
[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
[[noreturn]] void __throw_bad_function_call() { std::abort(); }
}  // namespace std

// Allocation failure ends the process, as an uncaught bad_alloc would; the
// library's own operator new would bring the exception runtime with it.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    std::abort();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The standard library's string code carries exception landing pads and
// catch-and-rethrow blocks that name the unwinder's personality routine and
// the catch helpers. Defining them here keeps the unwinder, the exception
// runtime and the thread library it needs (30 to 60 KB) out of the build.
// The catch helpers and the resume run only after a throw, and nothing throws.
extern "C" void _Unwind_Resume(void*) { std::abort(); }
extern "C" void* __cxa_begin_catch(void*) noexcept { std::abort(); }
extern "C" void __cxa_end_catch() { std::abort(); }
extern "C" [[noreturn]] void __cxa_rethrow() { std::abort(); }

#if defined(__SEH__)
// On x86_64 the personality routine is also what the system's structured
// exception dispatch asks about those frames, for any exception (an access
// violation too). Answering "not handled here" is what a frame without
// handlers answers, so such exceptions travel on to the frames above.
#include <windows.h>
extern "C" EXCEPTION_DISPOSITION __gxx_personality_seh0(PEXCEPTION_RECORD, void*, PCONTEXT, void*) {
    return ExceptionContinueSearch;
}
#else
// i686, DWARF-2: the personality is called only by the unwinder of a C++ throw.
extern "C" int __gxx_personality_v0(int, int, unsigned long long, void*, void*) { std::abort(); }
#endif
