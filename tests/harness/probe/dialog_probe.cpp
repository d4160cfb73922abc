// Loaded by the system into a program under test through a thread hook. Icon
// handles are private to a process, so the icon of a message box can only be
// recognised inside the process that shows it: on the harness's request this
// compares it with the standard icons there and leaves the answer on the
// dialog as a window property, which every process can read.
#include <windows.h>

#include "dialog_probe.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK DialogProbeHook(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT request = RegisterWindowMessageA(kDialogProbeMessage);
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == request && message->hwnd) {
            int kind = kProbeNoIcon;
            HWND iconControl = GetDlgItem(message->hwnd, 1088);
            HICON shown = iconControl && IsWindowVisible(iconControl)
                              ? reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0))
                              : nullptr;
            if (shown) {
                kind = kProbeOtherIcon;
                const struct {
                    LPCSTR id;
                    int kind;
                } known[] = {{IDI_WARNING, kProbeWarning},
                             {IDI_QUESTION, kProbeQuestion},
                             {IDI_INFORMATION, kProbeInformation},
                             {IDI_ERROR, kProbeError}};
                for (const auto& k : known)
                    if (LoadIconA(nullptr, k.id) == shown) kind = k.kind;
            }
            SetPropA(message->hwnd, kDialogProbeProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind)));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
