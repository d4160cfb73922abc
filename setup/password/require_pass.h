// The supervisor password check before an uninstall: the "Password Required"
// dialog with the stored hint, and the comparison with the stored password
// (see password_store.h).
#pragma once
#include <windows.h>

#include <string>

#include "context.h"
#include "win32/handles.h"

// Shows the dialog once; true only when OK was pressed with an entry equal
// (same bytes, case counts, nothing trimmed) to the expected password. A wrong
// entry shows "Wrong password"; Cancel, Escape, the close box or an empty
// entry return false silently.
bool RequirePassword(const SetupContext& context);

// The "Password Required" dialog. Client area 403 x 112 pixels, white.
class TfRequirePass {
public:
    // `context` must outlive the dialog: its "Forgot Password?" link runs the delivery.
    TfRequirePass(const SetupContext& context, std::string hint) : context_(context), hint_(std::move(hint)) {}
    // Shows the dialog modally until OK (IDOK) or Cancel, Escape or the close box (IDCANCEL).
    INT_PTR ShowModal();
    // What edPass held when the dialog closed with OK.
    const std::string& Entry() const { return entry_; }

private:
    template <typename Form>
    friend INT_PTR CALLBACK FormDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ColourStatic(HDC dc, HWND control) const;
    INT_PTR Command(WPARAM wParam);
    void CreateControls();
    void lblForgotClick();

    const SetupContext& context_;
    std::string hint_;
    std::string entry_;
    HWND handle_ = nullptr;
    HWND lblForgot_ = nullptr;
    HWND edPass_ = nullptr;
    HWND pnlHint_ = nullptr;
    UniqueFont linkFont_;
    UniqueIcon icon_;
};
