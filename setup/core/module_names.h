// Numbered names of the main module, for when its own name cannot be written.
// Pure: no Windows header.
#pragma once
#include <string>
#include <string_view>

// stem + number + extension. The stem is `name` without leading and trailing
// bytes up to the space, cut before its first "."; the extension is the part
// from the last "." that stands after the last backslash or colon, dot
// included, or empty. SampleBar.dll, 1 gives SampleBar1.dll; my.tool.dll, 2
// gives my2.dll; bar, 3 gives bar3.
std::string NumberedModuleName(std::string_view name, int number);

// Whether two names are the same to the file system as far as the letters
// A..Z go: equal but for the case of ASCII letters.
bool IsSameName(std::string_view a, std::string_view b);

// Whether `name` is one of the numbered names 1 to 9 of `mainModule`
// (NumberedModuleName), in any case of ASCII letters.
bool IsNumberedModuleName(std::string_view name, std::string_view mainModule);
