#include "send_pass.h"

#include <wininet.h>

#include "cipher/setup_cipher.h"
#include "core/http_address.h"
#include "core/path_text.h"
#include "environment.h"
#include "password/dialog_ids.h"
#include "password/pixel_dialog.h"
#include "password/require_pass.h"
#include "reporting.h"

const char kDefaultPasswordServer[] =
    "http://passwords.kestrova.example:8080/web-client/PasswordController/passwordController.jsp";

namespace {

constexpr int kClientWidth = 341;
constexpr int kClientHeight = 111;

// The plain text of a stored value; when no key can be made that is shown, and
// the value reads as empty.
std::string StoredText(const std::string& stored) {
    std::optional<std::string> plain = LetterPairsToText(stored, UpperAsciiLetters(g_setup.moduleKey));
    if (!plain) MessageBoxA(nullptr, "System error: RC4ToText SetKey", "uninstall", MB_OK);
    return plain.value_or(std::string());
}

}  // namespace

std::string PasswordServerAddress() {
    if (g_setup.config.path.empty()) return kDefaultPasswordServer;
    return g_setup.config.Read("Settings", "PasswordServer", kDefaultPasswordServer);
}

bool SendPassword(HWND owner) {
    const std::string address =
        StoredText(ReadRegString(HKEY_CURRENT_USER, GetBaseKey() + "\\Options", "SuperMail", ""));
    if (address.empty()) {
        ShowMessage("EMail address is not set!", "Error", MB_OK);
        return false;
    }
    TfSendPass form("Click OK to have your Kestrova password emailed to:", address);
    if (form.ShowModal(owner) != IDOK) return false;

    std::string reply;
    if (PostForm(PasswordServerAddress(), ComposePasswordDeliveryBody(address, GetSuperPassword()), reply))
        ShowMessage("Your password has been sent!", "Information!", MB_OK);
    else
        ShowMessage("Error sending your password!", "Error!", MB_OK);
    return true;
}

bool PostForm(const std::string& url, const std::string& body, std::string& reply) {
    reply.clear();
    const HttpTarget target = SplitFormUrl(url);
    // Declared in opening order, so they close request, connection, session.
    UniqueInternetHandle session = OpenInternetSession("Post" + g_setup.moduleKey);
    if (!session) return false;
    UniqueInternetHandle connection = ConnectHttp(session.get(), target.host, target.port);
    if (!connection) return false;
    // A secure request keeps every certificate check of the platform.
    UniqueInternetHandle request =
        OpenHttpRequest(connection.get(), "POST", target.path, "HTTP/1.0",
                        INTERNET_FLAG_RELOAD | (target.secure ? INTERNET_FLAG_SECURE : 0));
    if (!request) return false;
    if (!SendHttpRequest(request.get(), kFormContentType, kFormContentTypeLength, body)) return false;
    const bool succeeded = FormPostSucceeded(QueryHttpStatus(request.get(), 8192));
    std::string chunk(8192, '\0');
    DWORD got = 0;
    while (reply.size() < kReplyReadLimit &&
           InternetReadFile(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got) && got > 0)
        reply.append(chunk.data(), got);
    return succeeded;
}

INT_PTR TfSendPass::ShowModal(HWND owner) {
    return RunPixelDialog(owner, "Forgotten Password Delivery", DialogProcedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK TfSendPass::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        reinterpret_cast<TfSendPass*>(lParam)->handle_ = window;
    }
    auto* form = reinterpret_cast<TfSendPass*>(GetWindowLongPtrA(window, DWLP_USER));
    return form ? form->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR TfSendPass::Handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SetClientSizeCentred(handle_, kClientWidth, kClientHeight);
            const DWORD label = SS_CENTER | SS_NOPREFIX;
            AddControl(handle_, "Static", mailText_, label, 0, {8, 44, 325, 13}, kLblMailId);
            AddControl(handle_, "Static", clickText_, label, 0, {8, 16, 325, 13}, kLblClickId);
            HWND ok = AddControl(handle_, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0,
                                 {89, 78, 75, 25}, IDOK);
            AddControl(handle_, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, {169, 78, 75, 25}, IDCANCEL);
            FormCreate(handle_, icon_);
            SendMessageA(handle_, DM_SETDEFID, IDOK, 0);
            SetFocus(ok);
            return FALSE;
        }
        case WM_COMMAND:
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
