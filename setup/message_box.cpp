/*
 * Holds both converted texts in temporaries that live until the box closes.
 */
#include "message_box.h"

#include <windows.h>

#include "wide_text.h"

int ShowMessage(const std::string& text, const char* caption, unsigned flags) {
    return MessageBoxW(nullptr, WideText(text).c_str(), WideText(caption).c_str(), flags);
}
