// Reads and sets WinINet cookies from a process of its own, as a browser would
// see them, so that a test observes another process's cookie changes:
//   cookie_tool set URL NAME VALUE   persistent cookie (expires in 2038); exit 0 when set
//   cookie_tool get URL NAME         exit 0 when the cookie is there with a non-empty value, 1 when not
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "set") == 0) {
        std::string data = std::string(argv[4]) + "; expires=Fri, 01-Jan-2038 00:00:00 GMT; path=/";
        return InternetSetCookieA(argv[2], argv[3], data.c_str()) ? 0 : 2;
    }
    if (argc == 4 && std::strcmp(argv[1], "get") == 0) {
        char cookies[8192] = {};
        DWORD size = sizeof cookies;
        if (!InternetGetCookieA(argv[2], nullptr, cookies, &size)) return 1;
        // "a=1; b=2": look for NAME= with a value.
        std::string all = std::string("; ") + cookies;
        std::string key = std::string("; ") + argv[3] + "=";
        size_t found = all.find(key);
        if (found == std::string::npos) return 1;
        size_t value = found + key.size();
        return value < all.size() && all[value] != ';' ? 0 : 1;
    }
    return 3;
}
