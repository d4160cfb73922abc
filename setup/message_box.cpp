#include "message_box.h"

#include <windows.h>

int ShowMessage(const std::string& text, const char* caption, unsigned flags) {
    return MessageBoxA(nullptr, text.c_str(), caption, flags);
}
