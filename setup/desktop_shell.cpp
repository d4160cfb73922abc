#include "desktop_shell.h"

#include <windows.h>

#include <exdisp.h>
#include <sddl.h>
#include <shldisp.h>
#include <shlobj.h>

#include "com_apartment.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

const char kLocalSystemSid[] = "S-1-5-18";

template <typename Interface>
void** Out(UniqueComPointer<Interface>& pointer) {
    return reinterpret_cast<void**>(pointer.put());
}

// The user of `process`'s token as SID text; "" when it cannot be read.
std::string ProcessUserSid(HANDLE process) {
    UniqueKernelHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.put())) return {};
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } information;
    DWORD size = 0;
    wchar_t* text = nullptr;
    if (!GetTokenInformation(token.get(), TokenUser, &information, sizeof information, &size) ||
        !ConvertSidToStringSidW(information.user.User.Sid, &text))
        return {};
    std::string sid = Utf8(text);
    LocalFree(text);
    return sid;
}

// The process that owns `window` when it runs in this program's session; 0 otherwise.
DWORD ProcessInThisSession(HWND window) {
    DWORD processId = 0;
    DWORD session = 0;
    DWORD ownSession = 0;
    if (!window || !GetWindowThreadProcessId(window, &processId) || !ProcessIdToSessionId(processId, &session) ||
        !ProcessIdToSessionId(GetCurrentProcessId(), &ownSession) || session != ownSession)
        return 0;
    return processId;
}

// The desktop's window in the shell's list of windows (and its dispatch, when
// `dispatch` is given); null when the shell lists none. COM must be initialised.
HWND DesktopOfShellWindows(UniqueComPointer<IDispatch>* dispatch) {
    UniqueComPointer<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, Out(windows))))
        return nullptr;
    VARIANT location{};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT none{};
    long window = 0;
    UniqueComPointer<IDispatch> found;
    if (windows.get()->FindWindowSW(&location, &none, SWC_DESKTOP, &window, dispatch ? SWFO_NEEDDISPATCH : 0,
                                    found.put()) != S_OK)
        return nullptr;
    if (dispatch) *dispatch = std::move(found);
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(window));
}

// A text for COM: empty when `text` is.
VARIANT TextVariant(const UniqueBstr& text) {
    VARIANT variant{};
    if (text) {
        variant.vt = VT_BSTR;
        variant.bstrVal = text.get();
    }
    return variant;
}

UniqueBstr ComText(const std::string& text) {
    return UniqueBstr(text.empty() ? nullptr : SysAllocString(WideText(text).c_str()));
}

}  // namespace

DeskUser FindDeskUser() {
    DeskUser desk;
    const std::string own = ProcessUserSid(GetCurrentProcess());
    if (own == kLocalSystemSid) {
        desk.kind = DeskUserKind::LocalSystem;
        return desk;
    }
    HWND shell = GetShellWindow();
    if (!shell) {
        const ComApartment apartment;
        if (apartment.Status()) shell = DesktopOfShellWindows(nullptr);
    }
    const DWORD processId = ProcessInThisSession(shell);
    const UniqueKernelHandle process(processId ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)
                                               : nullptr);
    desk.sid = process ? ProcessUserSid(process.get()) : std::string();
    if (!processId)
        desk.kind = DeskUserKind::NoDesktopShell;
    else if (desk.sid.empty())
        desk.kind = DeskUserKind::Untold;
    else if (desk.sid != own)
        desk.kind = DeskUserKind::AnotherUser;
    return desk;
}

Outcome StartThroughDesktopShell(const char* verb, const std::string& file, const std::string& parameters,
                                 int show) {
    const ComApartment apartment;
    if (!apartment.Status()) return apartment.Status();
    UniqueComPointer<IDispatch> desktop;
    if (!ProcessInThisSession(DesktopOfShellWindows(&desktop)) || !desktop)
        return Outcome::Failure(static_cast<unsigned long>(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)));
    // The desktop's folder view, and the shell application behind it.
    UniqueComPointer<IServiceProvider> provider;
    UniqueComPointer<IShellBrowser> browser;
    UniqueComPointer<IShellView> view;
    UniqueComPointer<IDispatch> background;
    UniqueComPointer<IShellFolderViewDual> folderView;
    UniqueComPointer<IDispatch> application;
    UniqueComPointer<IShellDispatch2> shell;
    HRESULT status = desktop.get()->QueryInterface(IID_IServiceProvider, Out(provider));
    if (SUCCEEDED(status))
        status = provider.get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, Out(browser));
    if (SUCCEEDED(status)) status = browser.get()->QueryActiveShellView(view.put());
    if (SUCCEEDED(status)) status = view.get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, Out(background));
    if (SUCCEEDED(status)) status = background.get()->QueryInterface(IID_IShellFolderViewDual, Out(folderView));
    if (SUCCEEDED(status)) status = folderView.get()->get_Application(application.put());
    if (SUCCEEDED(status)) status = application.get()->QueryInterface(IID_IShellDispatch2, Out(shell));
    if (FAILED(status)) return Outcome::Failure(static_cast<unsigned long>(status));
    const UniqueBstr fileText = ComText(file);
    const UniqueBstr parametersText = ComText(parameters);
    const UniqueBstr verbText = ComText(verb ? verb : "");
    if (!fileText || (!parameters.empty() && !parametersText) || (verb && !verbText))
        return Outcome::Failure(static_cast<unsigned long>(E_OUTOFMEMORY));
    VARIANT showValue{};
    showValue.vt = VT_I4;
    showValue.lVal = show;
    return Outcome(static_cast<unsigned long>(shell.get()->ShellExecute(
        fileText.get(), TextVariant(parametersText), VARIANT{}, TextVariant(verbText), showValue)));
}
