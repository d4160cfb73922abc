// The supervisor password check before an uninstall: the "Password Required"
// dialog, the stored password and its hint, and the comparison.
//
// Stored values (stored letter-pair form, decoded with the module key):
//   HKLM base key\Options SuperPass, SuperHint; only REG_SZ values count.
// Setting: toolbar.ini beside the program, [Settings] FallbackPass, the
//   fallback password in the same stored form; the expected password when
//   SuperPass is absent or empty. Without it no entry matches then.
#pragma once
#include <windows.h>

#include <string>

#include "win32/handles.h"

// Shows the dialog once; true only when OK was pressed with an entry equal
// (same bytes, case counts, nothing trimmed) to the expected password. A wrong
// entry shows "Wrong password"; Cancel, Escape, the close box or an empty
// entry return false silently.
bool RequirePassword();

// The expected password: SuperPass decoded, or the fallback password when
// SuperPass is absent or empty (a value that decodes to nothing gives "").
std::string GetSuperPassword();

// One REG_SZ value under `root` (read-only); `fallback` when the key or value
// is missing, empty or of another type.
std::string ReadRegString(HKEY root, const std::string& keyPath, const std::string& valueName,
                          const std::string& fallback);

// The fallback password from [Settings] FallbackPass of toolbar.ini, decoded;
// "" when it is not set.
std::string FallbackPassword();

// The form step both password dialogs run when they are created: the small
// window icon from install folder + "Cache\logo.ico" when that file loads. The
// icon is kept in `icon`, which must outlive the window.
void FormCreate(HWND form, UniqueIcon& icon);

// The "Password Required" dialog. Client area 403 x 112 pixels, white.
class TfRequirePass {
public:
    explicit TfRequirePass(std::string hint) : hint_(std::move(hint)) {}
    // Shows the dialog modally until OK (IDOK) or Cancel, Escape or the close box (IDCANCEL).
    INT_PTR ShowModal();
    // What edPass held when the dialog closed with OK.
    const std::string& Entry() const { return entry_; }

private:
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void lblForgotClick();

    std::string hint_;
    std::string entry_;
    HWND handle_ = nullptr;
    HWND lblForgot_ = nullptr;
    HWND edPass_ = nullptr;
    HWND pnlHint_ = nullptr;
    UniqueFont linkFont_;
    UniqueIcon icon_;
};
