#include "pixel_dialog.h"

#include <vector>

#include "job_run.h"
#include "wide_text.h"

namespace {

// Appends `text` in the template's UTF-16 form: "OK" adds three words, 'O', 'K' and 0. A failed
// conversion still adds a single zero, an empty string, so the fields after it keep their places.
void AppendWide(std::vector<WORD>& words, const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? length : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    words.insert(words.end(), wide.begin(), wide.end());  // ends in its zero
}

// The key, one letter per pixel: o outline, y gold, h highlight, . background.
const char* const kKeyRows[16] = {
    "................", "..ooooo.........", ".oyhhhyo........", "oyho.ohyo.......",
    "oyo...oyo.......", "oyo...oyo.......", "oyyo.oyyo.......", ".oyyyyyyo.......",
    "..ooooyyyo......", "......oyyyo.....", ".......oyyyo....", "......ooyyyyo...",
    ".....oyyooyyyo..", "......oyo.oyyyo.", ".......o...oyyo.", "............oo..",
};

}  // namespace

std::string StoredValueOrTold(const SetupContext& context, std::optional<std::string> value) {
    if (value) return std::move(*value);
    TellFromPasswordDialog(context, "System error: RC4ToText SetKey", "uninstall");
    return {};
}

INT_PTR RunPixelDialog(HWND owner, const std::string& caption, DLGPROC procedure, LPARAM parameter) {
    DLGTEMPLATE header{};
    // DS_SETFONT promises a point size and a face name after the caption; the style and those two
    // fields must stay together.
    header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND;
    // DLGTEMPLATE is 18 bytes, so this is 9 words and the variable-length fields follow with no
    // gap.
    std::vector<WORD> words(sizeof header / sizeof(WORD));
    CopyMemory(words.data(), &header, sizeof header);
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    AppendWide(words, caption);
    // The form font: the pixel sizes of the labels are its text widths.
    words.push_back(8);  // point size of the dialog font
    AppendWide(words, "MS Sans Serif");
    // The vector's storage is aligned for any type, as the template needs.
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), owner,
                                   procedure, parameter);
}

void SetClientSizeCentred(HWND dialog, int width, int height) {
    RECT frame{0, 0, width, height};
    // Grows the client rectangle by the borders and caption, which makes left and top negative.
    // With a result of (-3, -22, 406, 115) for a 403 x 112 client, the window is 409 x 137 and
    // sits at (307, 315) on a 1024 x 768 screen.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    const int outerWidth = frame.right - frame.left;
    const int outerHeight = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND AddControl(HWND dialog, const char* className, const std::string& text, DWORD style, DWORD extendedStyle,
                const PixelRect& rect, int id) {
    HWND control = CreateWindowExA(extendedStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left,
                                   rect.top, rect.width, rect.height, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                   nullptr);
    // A new control starts with the system font. The font set here still belongs to the dialog, so
    // the control must not delete it.
    if (control) SendMessageA(control, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void DrawKeyPicture(HDC dc, int x, int y) {
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            COLORREF colour;
            switch (kKeyRows[row][column]) {
                case 'o': colour = RGB(120, 80, 0); break;
                case 'y': colour = RGB(235, 190, 30); break;
                case 'h': colour = RGB(255, 240, 150); break;
                // Goes on to the next column, past SetPixelV, so the pixel already there shows
                // through.
                default: continue;
            }
            SetPixelV(dc, x + column, y + row, colour);
        }
    }
}

void SetFormIcon(HWND form, const std::string& iconPath, UniqueIcon& icon) {
    const WideText path(iconPath);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing file or a folder leaves `icon` and the window as they were.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    icon.reset(static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE)));
    if (icon) SendMessageA(form, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.get()));
}
