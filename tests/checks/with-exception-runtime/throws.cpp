// A program that throws and catches, linked with the C++ library's exception
// runtime and the unwinder and stripped like a deliverable: an input on which
// check-no-exception-runtime.sh must fail.
#include <cstdio>
#include <stdexcept>

int main(int argumentCount, char**) {
    try {
        if (argumentCount > 0) throw std::runtime_error("thrown and caught");
    } catch (const std::exception& error) {
        std::puts(error.what());
    }
    return 0;
}
