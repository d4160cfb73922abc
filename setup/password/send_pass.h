// Delivery of a forgotten supervisor password: the "Forgotten Password
// Delivery" dialog and the form POST to the password server, which e-mails it.
//
// Stored value: HKCU base key\Options SuperMail (stored letter-pair form, REG_SZ).
// Setting: toolbar.ini beside the program, [Settings] PasswordServer, the URL
//   the delivery is posted to; kDefaultPasswordServer when not set.
#pragma once
#include <windows.h>

#include <string>

#include "win32/handles.h"

extern const char kDefaultPasswordServer[];

// The password server's URL from the setting, or the default.
std::string PasswordServerAddress();

// Asks to e-mail the password to the stored address and, after OK, posts it.
// True when the user confirmed with OK, whatever the request gave; false when
// no address is stored ("EMail address is not set!") or the user cancelled.
// `owner` (may be null) stays disabled while the dialog is open.
bool SendPassword(HWND owner = nullptr);

// Posts `body` to `url` (HTTP, or HTTPS with the platform's certificate checks
// when the URL begins with "https://"); `reply` receives the reply body. True
// on a status from 200 to 206.
bool PostForm(const std::string& url, const std::string& body, std::string& reply);

// The "Forgotten Password Delivery" dialog. Client area 341 x 111 pixels.
class TfSendPass {
public:
    TfSendPass(std::string clickText, std::string mailText)
        : clickText_(std::move(clickText)), mailText_(std::move(mailText)) {}
    // Shows the dialog modally: IDOK, or IDCANCEL for Cancel, Escape and the close box.
    INT_PTR ShowModal(HWND owner);

private:
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    std::string clickText_;
    std::string mailText_;
    HWND handle_ = nullptr;
    UniqueIcon icon_;
};
