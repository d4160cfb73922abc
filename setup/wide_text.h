// The setup program's texts and the system's. Inside the program every text
// that names something of the system (paths, command lines, toolbar.ini's and
// the registry's texts, the log) is UTF-8, and every call that takes a path
// or a command line is made with the system's wide-character (UTF-16) form, so
// any folder name works, whatever the machine's ANSI code page can spell.
// Texts that are stored or sent as bytes (the cipher's pass phrases and
// output, the statistics record, request bodies and addresses, cookies) are
// the ANSI code page's bytes, as the system's ANSI functions give them.
#pragma once
#include <string>
#include <string_view>

// A UTF-8 text (or one of the code page `codePage`) in UTF-16, for the system
// call at hand. An invalid sequence becomes U+FFFD.
class WideText {
public:
    explicit WideText(std::string_view text, unsigned codePage = 65001 /* CP_UTF8 */);
    ~WideText();
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    const wchar_t* c_str() const { return text_; }
    wchar_t* data() { return text_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    wchar_t* text_;
    size_t size_;
};

// UTF-16 to UTF-8.
std::string Utf8(std::wstring_view wide);
// UTF-8 to the bytes of the machine's ANSI code page, and back. A character
// the code page lacks becomes what the system's ANSI functions give for it.
std::string AnsiBytes(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view ansi);
