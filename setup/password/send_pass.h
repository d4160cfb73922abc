// Delivery of a forgotten supervisor password: the "Forgotten Password
// Delivery" dialog and the form POST to the password server, which e-mails it
// (the stored address and the settings: see password_store.h).
#pragma once
#include <windows.h>

#include <string>

#include "context.h"
#include "win32/handles.h"

// Asks to e-mail the password to the stored address and, after OK, posts it.
// With no password to send (none stored, no fallback, or one that decodes to
// nothing) no request goes out and "Error sending your password!" is shown.
// True when the user confirmed with OK, whatever the request gave; false when
// no address is stored ("EMail address is not set!") or the user cancelled.
// `owner` (may be null) stays disabled while the dialog is open.
bool SendPassword(const SetupContext& context, HWND owner = nullptr);

// The "Forgotten Password Delivery" dialog. Client area 341 x 111 pixels.
class TfSendPass {
public:
    TfSendPass(std::string clickText, std::string mailText, std::string iconPath)
        : clickText_(std::move(clickText)), mailText_(std::move(mailText)), iconPath_(std::move(iconPath)) {}
    // Shows the dialog modally: IDOK, or IDCANCEL for Cancel, Escape and the close box.
    INT_PTR ShowModal(HWND owner);

private:
    template <typename Form>
    friend INT_PTR CALLBACK FormDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    std::string clickText_;
    std::string mailText_;
    std::string iconPath_;
    HWND handle_ = nullptr;
    UniqueIcon icon_;
};
