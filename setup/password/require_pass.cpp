#include "require_pass.h"

#include "job_run.h"
#include "password/dialog_ids.h"
#include "password/password_store.h"
#include "password/pixel_dialog.h"
#include "password/send_pass.h"

namespace {

constexpr int kClientWidth = 403;
constexpr int kClientHeight = 112;

// Reads a control's text through a buffer with room for the terminator: "abc" has length 3, takes
// 4 bytes and is cut back to 3. An empty control or a failed read gives "".
std::string ControlText(HWND control) {
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

}  // namespace

bool RequirePassword(const SetupContext& context) {
    TfRequirePass form(context, StoredValueOrTold(context, GetPasswordHint(context)));
    if (form.ShowModal() != IDOK || form.Entry().empty()) return false;
    // Read only now, after the dialog closed.
    if (form.Entry() == StoredValueOrTold(context, GetSuperPassword(context))) return true;
    TellFromPasswordDialog(context, "The password you have entered is incorrect.  Please try again.",
                           "Wrong password");
    return false;
}

INT_PTR TfRequirePass::ShowModal() {
    return RunPixelDialog(nullptr, "Password Required", FormDialogProcedure<TfRequirePass>,
                          reinterpret_cast<LPARAM>(this));
}

void TfRequirePass::CreateControls() {
    // Labels keep to one line and clip, as fixed-size labels do.
    const DWORD label = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    AddControl(handle_, "Static", "A password is required before you can continue.", label, 0, {44, 8, 227, 13},
               kLblEnterPasswordId);
    AddControl(handle_, "Static", "Hint:", label, 0, {10, 52, 22, 13}, kLabel2Id);
    AddControl(handle_, "Static", "Password:", label, 0, {10, 84, 49, 13}, kLabel4Id);
    lblForgot_ = AddControl(handle_, "Static", "Forgot Password?", label | SS_NOTIFY, 0, {285, 28, 111, 14},
                            kLblForgotId);
    // The negative height asks for characters 12 pixels high, without the font's internal leading.
    // The control uses the font without owning it, so it is held in a member; if it cannot be
    // created, the link keeps the dialog font.
    linkFont_.reset(CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma"));
    if (linkFont_) SendMessageA(lblForgot_, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_.get()), FALSE);
    AddControl(handle_, "Static", "", SS_OWNERDRAW, 0, {8, 7, 17, 17}, kImage1Id);
    AddControl(handle_, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {241, 78, 75, 25}, IDOK);
    AddControl(handle_, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {321, 78, 75, 25}, IDCANCEL);
    // Created after the buttons, so Tab leads from here round to OK and then Cancel.
    edPass_ = AddControl(handle_, "Edit", "", ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, WS_EX_CLIENTEDGE,
                         {72, 80, 153, 21}, kEdPassId);
    SendMessageA(edPass_, EM_SETPASSWORDCHAR, '*', 0);
    SendMessageA(edPass_, EM_SETLIMITTEXT, 0, 0);  // no limit but the system's
    pnlHint_ = AddControl(handle_, "Static", hint_, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, WS_EX_STATICEDGE,
                          {72, 47, 323, 23}, kPnlHintId);
}

INT_PTR TfRequirePass::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetClientSizeCentred(handle_, kClientWidth, kClientHeight);
            CreateControls();
            SetFormIcon(handle_, InstallCacheFolder(context_) + "logo.ico", icon_);
            SendMessageA(handle_, DM_SETDEFID, IDOK, 0);
            SetFocus(edPass_);
            return FALSE;  // the focus is set
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        case WM_CTLCOLORSTATIC:
            return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID != kImage1Id) return FALSE;
            FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            DrawKeyPicture(item->hDC, item->rcItem.left, item->rcItem.top);
            return TRUE;
        }
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) != lblForgot_) return FALSE;
            SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
            SetWindowLongPtrA(handle_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_COMMAND:
            return Command(wParam);
        case WM_CLOSE:
            EndDialog(handle_, IDCANCEL);
            return TRUE;
    }
    return FALSE;
}

// The hint's panel on the button face; the other labels on white, the link blue.
INT_PTR TfRequirePass::ColourStatic(HDC dc, HWND control) const {
    if (control == pnlHint_) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    SetBkMode(dc, TRANSPARENT);
    if (control == lblForgot_) SetTextColor(dc, RGB(0, 0, 255));
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

// OK keeps the entry; OK and Cancel close the dialog; the link runs the delivery.
INT_PTR TfRequirePass::Command(WPARAM wParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
            entry_ = ControlText(edPass_);
            EndDialog(handle_, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(handle_, IDCANCEL);
            return TRUE;
        case kLblForgotId:
            if (HIWORD(wParam) == STN_CLICKED) lblForgotClick();
            return TRUE;
    }
    return FALSE;
}

// Nothing here ends this dialog, so it still waits for an entry when SendPassword returns.
void TfRequirePass::lblForgotClick() { SendPassword(context_, handle_); }
