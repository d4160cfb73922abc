// Modal dialogs of the dialog class "#32770" whose size and controls are placed
// in pixels, whatever the system font: the dialog is made from an in-memory
// template without controls, and each control is created at its pixel rect
// when the dialog initialises.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "context.h"

#include "win32/handles.h"

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
};

// A stored value as the dialogs use it (password_store.h): one the system
// gives no key to decode is told ("System error: RC4ToText SetKey") and reads as "".
std::string StoredValueOrTold(const SetupContext& context, std::optional<std::string> value);

// Runs a modal dialog (fixed dialog border, caption, close box, MS Sans Serif 8 point)
// owned by `owner` (may be null). `procedure` gets WM_INITDIALOG with `parameter`.
INT_PTR RunPixelDialog(HWND owner, const std::string& caption, DLGPROC procedure, LPARAM parameter);

// The dialog procedure of a form class: the form handed to RunPixelDialog as
// its parameter is kept with the window, learns its handle at WM_INITDIALOG,
// and handles every message from then on (`handle_` and `Handle`, which the
// form makes reachable by naming this procedure its friend).
template <typename Form>
INT_PTR CALLBACK FormDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        reinterpret_cast<Form*>(lParam)->handle_ = window;
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrA(window, DWLP_USER));
    return form ? form->Handle(message, wParam, lParam) : FALSE;
}

// Gives the dialog a client area of exactly width x height pixels and centres
// it on the screen.
void SetClientSizeCentred(HWND dialog, int width, int height);

// Creates a child control of the dialog at `rect` (client pixels) with the
// dialog's font. Controls take the tab order of their creation.
HWND AddControl(HWND dialog, const char* className, const std::string& text, DWORD style, DWORD extendedStyle,
                const PixelRect& rect, int id);

// Paints the 16 x 16 key picture with its top left corner at (x, y); its
// background pixels are left as they are (transparent).
void DrawKeyPicture(HDC dc, int x, int y);

// The small window icon of a dialog from the icon file at `iconPath`, when that
// file loads. The icon is kept in `icon`, which must outlive the window.
void SetFormIcon(HWND form, const std::string& iconPath, UniqueIcon& icon);
