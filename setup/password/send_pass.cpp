#include "send_pass.h"

#include "core/http_address.h"
#include "job_run.h"
#include "password/delivery_request.h"
#include "password/dialog_ids.h"
#include "password/password_store.h"
#include "password/pixel_dialog.h"

namespace {

// Pixels, matched to the control positions in Handle: 8 + 325 + 8 = 341 across the labels, and 78
// + 25 + 8 = 111 down to the bottom margin.
constexpr int kClientWidth = 341;
constexpr int kClientHeight = 111;

}  // namespace

bool SendPassword(const SetupContext& context, HWND owner) {
    const std::string address = StoredValueOrTold(context, GetSupervisorMail(context));
    if (address.empty()) {
        TellFromPasswordDialog(context, "EMail address is not set!", "Error");
        return false;
    }
    TfSendPass form("Click OK to have your Kestrova password emailed to:", address,
                    InstallCacheFolder(context) + "logo.ico");
    if (form.ShowModal(owner) != IDOK) return false;

    // No stored password and no fallback: there is nothing true to send.
    const std::string password = StoredValueOrTold(context, GetSuperPassword(context));
    if (!password.empty() &&
        PostForm(context, PasswordServerAddress(context), ComposePasswordDeliveryBody(address, password)))
        TellFromPasswordDialog(context, "Your password has been sent!", "Information!");
    else
        TellFromPasswordDialog(context, "Error sending your password!", "Error!");
    return true;
}

INT_PTR TfSendPass::ShowModal(HWND owner) {
    return RunPixelDialog(owner, "Forgotten Password Delivery", FormDialogProcedure<TfSendPass>, reinterpret_cast<LPARAM>(this));
}

INT_PTR TfSendPass::Handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SetClientSizeCentred(handle_, kClientWidth, kClientHeight);
            // SS_NOPREFIX shows an "&" in the address as typed; without it "a&b" would lose the
            // sign and underline the b.
            const DWORD label = SS_CENTER | SS_NOPREFIX;
            AddControl(handle_, "Static", mailText_, label, 0, {8, 44, 325, 13}, kLblMailId);
            AddControl(handle_, "Static", clickText_, label, 0, {8, 16, 325, 13}, kLblClickId);
            HWND ok = AddControl(handle_, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0,
                                 {89, 78, 75, 25}, IDOK);
            AddControl(handle_, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {169, 78, 75, 25}, IDCANCEL);
            SetFormIcon(handle_, iconPath_, icon_);
            SendMessageA(handle_, DM_SETDEFID, IDOK, 0);
            SetFocus(ok);
            // FALSE keeps the focus just set on OK; TRUE would let the system choose the control.
            return FALSE;
        }
        case WM_COMMAND:
            // Enter and Escape also arrive here, as IDOK and IDCANCEL commands.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(handle_, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            EndDialog(handle_, IDCANCEL);
            return TRUE;
    }
    return FALSE;
}
