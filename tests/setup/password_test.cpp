// The supervisor password dialogs in process: RequirePassword and SendPassword
// run on a thread of their own while the test drives their windows as a user
// would, against the real registry and a local recording password server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "stored_form.h"
#include "context.h"
#include "harness.h"
#include "install_helpers.h"
#include "http_recorder.h"
#include "letter_pairs.h"
#include "password/dialog_ids.h"
#include "password/require_pass.h"
#include "password/password_store.h"
#include "password/delivery_request.h"
#include "password/send_pass.h"
#include "http_client.h"
#include "process_provider.h"

using namespace harness;

namespace {

// The same key goes into context_.moduleKey, the ModuleKey line of toolbar.ini and Stored(). A
// value encrypted under a different key does not decode to its text, as the "OtherKey" case below
// shows.
const char kModuleKey[] = "KestrovaPass";  // pass phrase KESTROVAPASS
// ClearValues deletes this whole key from HKLM and HKCU before and after each test. kOptionsKey
// lies below it, so the values the tests set there go with it.
const char kBaseKey[] = "Software\\KestrovaPass";
const char kOptionsKey[] = "Software\\KestrovaPass\\Options";
// Mixed case, digits, an ampersand and an inner space let the tests vary one property at a time,
// and show whether the text survives the registry, the comparison and the form body unchanged.
const char kRightPassword[] = "Tr0ub4dor&3 x";
const char kFallback[] = "quillon";
// Plus, space, ampersand and equals sign are the characters form encoding would rewrite, so a body
// that still holds this text as it stands was sent unencoded.
const char kMail[] = "a+b c&d=e@mail.example.test";
// Compared as exact text: the two spaces after "incorrect." belong to the message.
const char kWrongText[] = "The password you have entered is incorrect.  Please try again.";

const char kPasswordCaption[] = "Password Required";
const char kDeliveryCaption[] = "Forgotten Password Delivery";
// Bounds both the wait for a dialog and the wait for the call to return, so a hung dialog ends in
// a test failure instead of blocking the run.
constexpr DWORD kWaitMs = 15000;

// The stored form the toolbar writes for this test's module key.
std::string Stored(const std::string& plain) { return StoredValue(plain, kModuleKey); }

std::string ClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Runs `call` on a thread of its own; the test finds and answers the dialogs
// it shows. Every dialog window seen is remembered in order. Whatever the test
// leaves open is closed with IDCANCEL when it finishes.
class DialogCall {
public:
    // The thread starts inside this constructor and may show its dialog before the constructor
    // returns. The callable is moved into the thread's lambda, but whatever it captures by
    // reference must outlive the call.
    explicit DialogCall(std::function<bool()> call)
        : thread_([this, call = std::move(call)] {
              // The result is written before done_ is set, and Finish reads it after joining, so
              // this plain bool needs no lock.
              result_ = call();
              done_ = true;
          }) {}
    // Covers the early return of a failed ASSERT: the open dialogs are cancelled and the thread
    // joined. After an explicit Finish the thread is no longer joinable and nothing happens here.
    ~DialogCall() {
        if (thread_.joinable()) Finish();
    }

    // A visible dialog window of this process with one of these captions.
    HWND WaitFor(const std::vector<std::string>& captions, DWORD timeoutMs = kWaitMs) {
        // Polls about every 20 ms and returns the first open dialog whose caption matches,
        // including one that an earlier poll has already recorded. On failure the result is null,
        // so callers check it before driving the window.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            for (HWND window : Poll())
                for (const std::string& caption : captions)
                    if (DescribeDialog(window).caption == caption) return window;
            // Once the call has returned no further dialog can come, so the wait ends at once
            // instead of running to the timeout.
            if (done_) break;
            Sleep(20);
        }
        // A non-fatal failure, so the caller decides how to go on. Only the first caption is
        // named, which means the list must not be empty.
        ADD_FAILURE() << "no dialog \"" << captions.front() << "\" appeared";
        return nullptr;
    }
    HWND WaitFor(const std::string& caption) { return WaitFor(std::vector<std::string>{caption}); }

    // Waits for the call to return; answers what is still open or comes up
    // meanwhile with IDCANCEL (a box with only OK closes with it too). The
    // result is false also when the call never ended.
    bool Finish() {
        // To be called once: it leaves the thread joined or detached, and a second join would
        // throw.
        const auto start = std::chrono::steady_clock::now();
        while (!done_ && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWaitMs)) {
            // Poll also records what it finds, so a box that is first seen and closed here still
            // appears in Seen(). EnterPassword relies on this to report the boxes that follow the
            // password dialog.
            for (HWND window : Poll()) PressButton(window, IDCANCEL);
            Sleep(50);
        }
        if (!done_) {
            ADD_FAILURE() << "the call did not return";
            // Destroying a std::thread that is still joinable terminates the process. Detaching
            // lets the remaining tests run after this failure.
            thread_.detach();
            return false;
        }
        thread_.join();
        return result_;
    }

    // Every dialog seen so far, in order of appearance.
    const std::vector<Dialog>& Seen() const { return seen_; }

private:
    // EnumWindows passes every top-level window on the desktop, so the process id keeps out other
    // programs' dialogs. "#32770" is the system's dialog class, which message boxes share with
    // ordinary dialogs.
    static BOOL CALLBACK CollectOwnDialog(HWND window, LPARAM param) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassName(window) == "#32770")
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        // TRUE continues the enumeration; FALSE would stop it at this window.
        return TRUE;
    }

    // Returns all the dialogs open now, but adds a window to seen_ just the first time it meets
    // it. Runs on the test's thread, through WaitFor and Finish, so known_ and seen_ need no lock.
    std::vector<HWND> Poll() {
        std::vector<HWND> found;
        EnumWindows(CollectOwnDialog, reinterpret_cast<LPARAM>(&found));
        for (HWND window : found) {
            if (known_.count(window) && IsWindow(window)) continue;
            known_[window] = true;
            seen_.push_back(DescribeDialog(window));
        }
        // Windows may give the handle of a closed dialog to a new one. If closed handles stayed in
        // the map, such a dialog would count as known and be missing from seen_.
        for (auto it = known_.begin(); it != known_.end();) it = IsWindow(it->first) ? std::next(it) : known_.erase(it);
        return found;
    }

    std::atomic<bool> done_{false};
    bool result_ = false;
    std::map<HWND, bool> known_;
    std::vector<Dialog> seen_;
    // Declared last because members are initialised in declaration order: the new thread uses
    // done_ and result_ at once, so they must exist before it starts.
    std::thread thread_;
};

std::vector<std::string> Captions(const std::vector<Dialog>& dialogs) {
    std::vector<std::string> captions;
    for (const Dialog& dialog : dialogs) captions.push_back(dialog.caption);
    return captions;
}

// The rect of control `id` in the client coordinates of its dialog.
RECT ControlRect(HWND dialog, int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // GetWindowRect answers in screen coordinates. A null source window means the screen, and the
    // count of 2 converts the rectangle's two corners as points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Uses EXPECT throughout, so one run reports every misplaced edge, and names the control id with
// it.
void ExpectControlAt(HWND dialog, int id, int left, int top, int width, int height) {
    const RECT rect = ControlRect(dialog, id);
    EXPECT_EQ(rect.left, left) << "control " << id;
    EXPECT_EQ(rect.top, top) << "control " << id;
    EXPECT_EQ(rect.right - rect.left, width) << "control " << id;
    EXPECT_EQ(rect.bottom - rect.top, height) << "control " << id;
}

void ExpectClientSizeAndCentred(HWND dialog, int width, int height) {
    RECT client{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    RECT window{};
    GetWindowRect(dialog, &window);
    // left + right is twice the window's centre, so it should equal the screen width. The 1 allows
    // for an odd remainder: a window 409 wide on a 1024 screen can start at 307, giving 307 + 716
    // = 1023, or at 308, giving 1025.
    EXPECT_LE(std::abs((window.left + window.right) - GetSystemMetrics(SM_CXSCREEN)), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) - GetSystemMetrics(SM_CYSCREEN)), 1);
    EXPECT_EQ(ClassName(dialog), "#32770");
}

// Reads the ordinary style bits unless the caller passes GWL_EXSTYLE for the extended ones.
LONG StyleOf(HWND dialog, int id, int which = GWL_STYLE) { return GetWindowLongA(GetDlgItem(dialog, id), which); }

// Replaces the whole content of the field in one step, so a second call overwrites the first entry
// instead of adding to it.
void Type(HWND dialog, const std::string& text) { SetControlText(dialog, kEdPassId, text); }

// A key as the user presses it in the password field.
void PressKey(HWND dialog, WPARAM key) { PostMessageA(GetDlgItem(dialog, kEdPassId), WM_KEYDOWN, key, 0); }

// The command the title bar's close box produces. It is posted, so the test does not wait while
// the dialog's thread handles it.
void CloseBox(HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

// A 16 x 16, 32-bit icon file, all one colour.
std::string IconFileBytes() {
    std::string bytes;
    // Icon files are little-endian: the low byte goes first here, and put32 writes the low half
    // before the high one.
    const auto put16 = [&](unsigned value) { bytes += char(value & 0xFF), bytes += char(value >> 8); };
    const auto put32 = [&](unsigned value) { put16(value & 0xFFFF), put16(value >> 16); };
    // 40 bytes of bitmap header, 1024 of pixels and 64 of mask give 1128. A mask row of 16 bits is
    // padded to 4 bytes, hence 16 * 4.
    const unsigned imageSize = 40 + 16 * 16 * 4 + 16 * 4;
    put16(0), put16(1), put16(1);                          // icon file with one image
    bytes += char(16), bytes += char(16), bytes += char(0), bytes += char(0);
    put16(1), put16(32), put32(imageSize), put32(6 + 16);  // planes, bits, size, offset
    // The bitmap header gives the height as 32, twice the icon's 16, because an icon's header
    // counts the colour rows and the mask rows together.
    put32(40), put32(16), put32(32), put16(1), put16(32), put32(0), put32(16 * 16 * 4);
    put32(0), put32(0), put32(0), put32(0);
    // Written low byte first, so each pixel lies in the file as C0 80 20 FF: blue, green, red,
    // then full opacity.
    for (int pixel = 0; pixel < 16 * 16; ++pixel) put32(0xFF2080C0);
    bytes.append(16 * 4, '\0');  // AND mask: all shown
    return bytes;
}

class PasswordDialogs : public ::testing::Test {
protected:
    // The folder comes first because the paths in context_ and the settings file are built from
    // it. Each test starts with no stored registry values, a known fallback password and the test
    // server's address.
    void SetUp() override {
        folder_ = FreshFolder("password");
        context_.commandLine = CommandLine{{folder_ + "uninstall.exe", "-uninstall"}};
        context_.programFolder = folder_;
        context_.programFileName = "uninstall.exe";
        context_.moduleKey = kModuleKey;
        context_.barName = "Kestrova";
        context_.installFolder = folder_ + "install\\";
        context_.config.path = folder_ + "toolbar.ini";
        ClearValues();
        // Several settings go in as one string joined with line breaks; WriteSettings puts them
        // below [Settings] as they stand.
        WriteSettings("FallbackPass=" + Stored(kFallback) + "\r\nPasswordServer=" + server_.address);
    }
    void TearDown() override { ClearValues(); }

    static void ClearValues() {
        DeleteRegTree(HKEY_LOCAL_MACHINE, kBaseKey);
        DeleteRegTree(HKEY_CURRENT_USER, kBaseKey);
    }
    // Writes the complete file each time, so a setting that is not passed is gone afterwards. The
    // tests without a fallback or a server address depend on that.
    void WriteSettings(const std::string& settings) {
        WriteFileBytes(folder_ + "toolbar.ini",
                       "[Main]\r\nModuleKey=" + std::string(kModuleKey) + "\r\nBarName=Kestrova\r\n[Settings]\r\n" +
                           settings + "\r\n");
    }
    // The type can be changed to store the same text as something other than REG_SZ, which the
    // program treats as no password at all.
    static void StorePassword(const std::string& stored, DWORD type = REG_SZ) {
        SetRegString(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperPass", stored, type);
    }

    // RequirePassword with `entry` typed and OK pressed; returns its result and
    // the boxes that followed (each answered with OK).
    std::pair<bool, std::vector<Dialog>> EnterPassword(const std::string& entry) {
        DialogCall call([this] { return RequirePassword(context_); });
        HWND dialog = call.WaitFor(kPasswordCaption);
        // WaitFor has already recorded the failure. Leaving here also keeps begin() + 1 below from
        // running on an empty list.
        if (!dialog) return {call.Finish(), call.Seen()};
        Type(dialog, entry);
        PressButton(dialog, IDOK);
        const bool result = call.Finish();  // answers what comes after
        // Drops the password dialog itself, which is the first entry because WaitFor found it.
        // Seen() is read after Finish, since Finish is what records the later boxes.
        std::vector<Dialog> after(call.Seen().begin() + 1, call.Seen().end());
        return {result, after};
    }

    struct PasswordServer {
        HttpRecorder recorder;
        // A name under example.test, not the recorder's own address: requests reach the recorder
        // because proxy_ routes them there, and the request line can still be checked for host and
        // port.
        std::string address = "http://passwords.example.test:8080/web-client/PasswordController/"
                              "passwordController.jsp";
    };

    std::string folder_;
    SetupContext context_;
    PasswordServer server_;
    // Must stay below server_, because its initialiser asks the recorder for its port. It is also
    // destroyed first, so the proxy setting goes before the server it points to.
    ProxyThrough proxy_{server_.recorder.Port()};
};

const Dialog kWrongBox = Box("Wrong password", kWrongText, Icon::None, {IDOK});

// ---- the password dialog ---------------------------------------------------

TEST_F(PasswordDialogs, PasswordDialogIsLaidOutInPixels) {
    // The hint is stored encrypted like the password. Its ampersand is what the SS_NOPREFIX check
    // below is about.
    SetRegString(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperHint", Stored("Name of our first dog & cat"));
    DialogCall call([this] { return RequirePassword(context_); });
    HWND dialog = call.WaitFor(kPasswordCaption);
    // A failed ASSERT leaves the test here, and the destructor of `call` then closes what is open.
    ASSERT_TRUE(dialog);
    ExpectClientSizeAndCentred(dialog, 403, 112);
    ExpectControlAt(dialog, kLblEnterPasswordId, 44, 8, 227, 13);
    ExpectControlAt(dialog, kLabel2Id, 10, 52, 22, 13);
    ExpectControlAt(dialog, kLabel4Id, 10, 84, 49, 13);
    ExpectControlAt(dialog, kLblForgotId, 285, 28, 111, 14);
    ExpectControlAt(dialog, kImage1Id, 8, 7, 17, 17);
    ExpectControlAt(dialog, IDOK, 241, 78, 75, 25);
    ExpectControlAt(dialog, IDCANCEL, 321, 78, 75, 25);
    ExpectControlAt(dialog, kEdPassId, 72, 80, 153, 21);
    ExpectControlAt(dialog, kPnlHintId, 72, 47, 323, 23);

    EXPECT_EQ(GetControlText(dialog, kLblEnterPasswordId), "A password is required before you can continue.");
    EXPECT_EQ(GetControlText(dialog, kLabel2Id), "Hint:");
    EXPECT_EQ(GetControlText(dialog, kLabel4Id), "Password:");
    EXPECT_EQ(GetControlText(dialog, kLblForgotId), "Forgot Password?");
    EXPECT_EQ(GetControlText(dialog, IDOK), "OK");
    EXPECT_EQ(GetControlText(dialog, IDCANCEL), "Cancel");
    EXPECT_EQ(GetControlText(dialog, kPnlHintId), "Name of our first dog & cat");  // decoded, shown as it is
    EXPECT_TRUE(StyleOf(dialog, kPnlHintId, GWL_EXSTYLE) & WS_EX_STATICEDGE);     // lowered bevel
    // Without this style a static control takes "&" as the mark of an access key and does not draw
    // it. The text read back would look right either way, so the style needs a check of its own.
    EXPECT_TRUE(StyleOf(dialog, kPnlHintId) & SS_NOPREFIX);

    // The form font, whose text widths the label sizes are.
    LOGFONTA formFont{};
    // GetObject returns 0 for a null font handle, so this also fails when the dialog has no font
    // of its own.
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof formFont, &formFont));
    EXPECT_STREQ(formFont.lfFaceName, "MS Sans Serif");

    // The entry shows '*', has the focus, and OK is the default button.
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kEdPassId), EM_GETPASSWORDCHAR, 0, 0), '*');
    GUITHREADINFO gui{};
    // GetGUIThreadInfo fails unless the size is set first. It is used because the dialog belongs
    // to another thread, and GetFocus sees just the calling thread's focus.
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, GetDlgItem(dialog, kEdPassId));
    // The low word is the default button's id; the high word is a flag telling that there is one.
    EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
    EXPECT_EQ(StyleOf(dialog, IDOK) & BS_TYPEMASK, BS_DEFPUSHBUTTON);

    // White background; the link in blue, Tahoma 12 pixels, bold, underlined, clickable.
    HDC dc = GetDC(dialog);
    EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)),
              reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    // A dialog sets a static control's colour in the device context that comes with this message,
    // so the test passes its own and reads the colour back from it.
    SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kLblForgotId)));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
    ReleaseDC(dialog, dc);
    LOGFONTA font{};
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(dialog, kLblForgotId), WM_GETFONT, 0, 0)),
                           sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    // A negative height means the height of the characters in pixels, without the extra leading
    // above them.
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_TRUE(font.lfUnderline);
    // A static control tells its parent about clicks just when it has this style.
    EXPECT_TRUE(StyleOf(dialog, kLblForgotId) & SS_NOTIFY);
    // The message is sent as if the mouse moved over the link. TRUE from the dialog means it was
    // handled, while a dialog procedure leaves the message's real result in DWLP_MSGRESULT, hence
    // the second check.
    EXPECT_EQ(SendMessageA(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kLblForgotId)),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_MSGRESULT), TRUE);  // the hand cursor was set

    PressButton(dialog, IDCANCEL);
    EXPECT_FALSE(call.Finish());
}

TEST_F(PasswordDialogs, RightPasswordPasses) {
    StorePassword(Stored(kRightPassword));
    auto [result, after] = EnterPassword(kRightPassword);
    EXPECT_TRUE(result);
    // An empty list shows that the right password passes without any further box.
    EXPECT_EQ(after, std::vector<Dialog>{});
}

TEST_F(PasswordDialogs, EnterKeyPressesOk) {
    StorePassword(Stored(kRightPassword));
    DialogCall call([this] { return RequirePassword(context_); });
    HWND dialog = call.WaitFor(kPasswordCaption);
    ASSERT_TRUE(dialog);
    Type(dialog, kRightPassword);
    // The key is posted to the edit field, so it goes through the dialog's message loop, which
    // turns Enter into a press of the default button. A sent message would bypass that step.
    PressKey(dialog, VK_RETURN);
    EXPECT_TRUE(call.Finish());
    EXPECT_EQ(Captions(call.Seen()), std::vector<std::string>{kPasswordCaption});
}

TEST_F(PasswordDialogs, WrongEntriesShowTheWrongPasswordBoxOnce) {
    StorePassword(Stored(kRightPassword));
    // Each entry misses in one way: other text, lower or upper case, a trailing or leading space,
    // a missing end. The last is the fallback password, which does not count while SuperPass holds
    // a password.
    for (const char* entry : {"wrong", "tr0ub4dor&3 x", "TR0UB4DOR&3 X", "Tr0ub4dor&3 x ", " Tr0ub4dor&3 x",
                              "Tr0ub4dor&3", kFallback}) {
        auto [result, after] = EnterPassword(entry);
        EXPECT_FALSE(result) << entry;
        // One attempt: after the box the dialog does not come back.
        EXPECT_EQ(after, std::vector<Dialog>{kWrongBox}) << entry;
    }
}

TEST_F(PasswordDialogs, CancelEscapeCloseBoxAndEmptyEntryAreSilent) {
    StorePassword(Stored(kRightPassword));
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Cancel", [](HWND dialog) { PressButton(dialog, IDCANCEL); }},
        {"Escape", [](HWND dialog) { PressKey(dialog, VK_ESCAPE); }},
        {"close box", [](HWND dialog) { CloseBox(dialog); }},
        {"OK with nothing typed", [](HWND dialog) { PressButton(dialog, IDOK); }},
    };
    for (const auto& [way, close] : ways) {
        DialogCall call([this] { return RequirePassword(context_); });
        HWND dialog = call.WaitFor(kPasswordCaption);
        ASSERT_TRUE(dialog) << way;
        // The right password is typed before the first three ways out, so a false result there
        // comes from how the dialog was closed and not from a wrong entry.
        if (std::string(way) != "OK with nothing typed") Type(dialog, kRightPassword);
        close(dialog);
        EXPECT_FALSE(call.Finish()) << way;
        // The password dialog is the one window seen, so no wrong password box followed.
        EXPECT_EQ(Captions(call.Seen()), std::vector<std::string>{kPasswordCaption}) << way;
    }
}

TEST_F(PasswordDialogs, FallbackPasswordWhenSuperPassIsAbsentOrNotAPlainString) {
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperPass", Stored(kRightPassword));  // HKCU is not looked at
    const std::function<void()> setups[] = {
        [] {},                                                           // absent
        [] { StorePassword(""); },                                       // empty
        [] { StorePassword(Stored(kRightPassword), REG_EXPAND_SZ); },    // not REG_SZ
    };
    for (const auto& prepare : setups) {
        prepare();
        EXPECT_EQ(GetSuperPassword(context_), kFallback);
        EXPECT_TRUE(EnterPassword(kFallback).first);
        // The right password is present in HKCU throughout, and in HKLM with the wrong type in the
        // last round, so its refusal shows that neither value was read.
        auto [result, after] = EnterPassword(kRightPassword);
        EXPECT_FALSE(result);
        EXPECT_EQ(after, std::vector<Dialog>{kWrongBox});
        // Returns to an absent value, so a later setup does not build on what this one stored.
        DeleteRegValue(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperPass");
    }
}

TEST_F(PasswordDialogs, FallbackSettingAsWrittenInToolbarIni) {
    // "quillon" for module key KestrovaPass, made by tests/cipher/reference_cipher.py.
    WriteSettings("FallbackPass=CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDNDBIGADCADGADEGBMBOABLNDGOPBAEILJGGKHNHHKLILKL");
    // Other tests make their values with Stored(). This fixed text also catches a change made to
    // encoding and decoding alike, which would still agree with each other but could no longer
    // read existing files.
    EXPECT_EQ(FallbackPassword(context_), "quillon");
    EXPECT_EQ(GetSuperPassword(context_), "quillon");
    // Stored in the clear it is not taken as such: the letter pairs decode to other bytes.
    WriteSettings("FallbackPass=quillon");
    EXPECT_NE(FallbackPassword(context_), "quillon");
}

TEST_F(PasswordDialogs, WithoutAFallbackSettingNothingMatchesAnAbsentPassword) {
    WriteSettings("PasswordServer=" + server_.address);
    // With no setting the fallback is empty text, which must not let any entry through.
    EXPECT_EQ(FallbackPassword(context_), "");
    for (const char* entry : {kFallback, "x"}) {
        auto [result, after] = EnterPassword(entry);
        EXPECT_FALSE(result) << entry;
        EXPECT_EQ(after, std::vector<Dialog>{kWrongBox}) << entry;
    }
    EXPECT_FALSE(EnterPassword("").first);  // empty entry: silent, even though the expected password is empty
}

TEST_F(PasswordDialogs, StoredValuesThatDecodeOddly) {
    // Odd length: decodes to nothing, so every entry is wrong (the fallback too).
    StorePassword(Stored(kRightPassword) + "A");
    // A value that is present but cannot be decoded counts as an empty password and does not lead
    // to the fallback. An empty value does, as the fallback test above shows.
    EXPECT_EQ(GetSuperPassword(context_), "");
    for (const char* entry : {kRightPassword, kFallback}) {
        auto [result, after] = EnterPassword(entry);
        EXPECT_FALSE(result) << entry;
        EXPECT_EQ(after, std::vector<Dialog>{kWrongBox}) << entry;
    }
    // Without the header marker the letter-pair bytes are the password, undecrypted.
    StorePassword(TextToLetterPairs("plain pw"));
    EXPECT_TRUE(EnterPassword("plain pw").first);
    // Encrypted with another module key: no trailer marker after decryption, nothing matches.
    StorePassword(StoredValue(kRightPassword, "OtherKey"));
    EXPECT_FALSE(EnterPassword(kRightPassword).first);
}

// The Base provider as the user's default cannot make the 128-bit key: the setup
// program says so, then reads the stored password as absent.
TEST_F(PasswordDialogs, NoKeyShowsTheSetKeyErrorAndNothingMatches) {
    const char providerDefault[] = "Software\\Microsoft\\Cryptography\\Provider Type 001";
    StorePassword(Stored(kRightPassword));
    SetRegString(HKEY_CURRENT_USER, providerDefault, "Name", MS_DEF_PROV_A);
    // The process keeps its provider once acquired, so the changed default would have no effect
    // without this release.
    ReleaseProcessProvider();  // the next read acquires the Base provider
    auto [result, after] = EnterPassword(kRightPassword);
    // The default is removed before the second release, so the next acquisition finds the usual
    // provider again. ClearValues does not reach this key, and later tests in the same process
    // would otherwise run with the Base provider.
    DeleteRegTree(HKEY_CURRENT_USER, providerDefault);
    ReleaseProcessProvider();
    EXPECT_FALSE(result);
    // The order matters: the key error appears while the stored password is being read, before the
    // comparison that ends in the wrong password box.
    EXPECT_EQ(after, (std::vector<Dialog>{Box("uninstall", "System error: RC4ToText SetKey", Icon::None, {IDOK}),
                                          kWrongBox}));
}

TEST_F(PasswordDialogs, PasswordIsReadAfterTheDialogCloses) {
    StorePassword(Stored("before"));
    DialogCall call([this] { return RequirePassword(context_); });
    HWND dialog = call.WaitFor(kPasswordCaption);
    ASSERT_TRUE(dialog);
    // The stored value changes while the dialog is open. Typing "after" can succeed just when the
    // registry is read once OK has been pressed.
    StorePassword(Stored("after"));
    Type(dialog, "after");
    PressButton(dialog, IDOK);
    EXPECT_TRUE(call.Finish());
}

TEST_F(PasswordDialogs, WindowIconComesFromTheCacheFolder) {
    // The run without the icon file comes first, because the file stays in the folder once it is
    // written.
    for (bool present : {false, true}) {
        if (present) WriteFileBytes(context_.installFolder + "Cache\\logo.ico", IconFileBytes());
        DialogCall call([this] { return RequirePassword(context_); });
        HWND dialog = call.WaitFor(kPasswordCaption);
        ASSERT_TRUE(dialog);
        // Gives 0 when the dialog has set no small icon. The handle belongs to the dialog, so it
        // is examined before Cancel closes the window and is not destroyed here.
        const LRESULT icon = SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0);
        EXPECT_EQ(icon != 0, present);
        if (icon) {
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(icon), &info));
            BITMAP bitmap{};
            GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, 16);
            // GetIconInfo makes new bitmaps that the caller must delete. The colour bitmap is null
            // for a black and white icon, while the mask is there in both cases.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        PressButton(dialog, IDCANCEL);
        EXPECT_FALSE(call.Finish());
    }
}

TEST_F(PasswordDialogs, ForgotPasswordThenTheRightPassword) {
    StorePassword(Stored(kRightPassword));
    // The address comes from HKCU while the password comes from HKLM, so both hives must be filled
    // for a delivery.
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail));
    DialogCall call([this] { return RequirePassword(context_); });
    HWND dialog = call.WaitFor(kPasswordCaption);
    ASSERT_TRUE(dialog);
    Type(dialog, "typed before");
    PressButton(dialog, kLblForgotId);  // WM_COMMAND with STN_CLICKED, as a click on the link sends
    HWND delivery = call.WaitFor(kDeliveryCaption);
    ASSERT_TRUE(delivery);
    EXPECT_FALSE(IsWindowEnabled(dialog));  // the delivery dialog is modal on top of it
    PressButton(delivery, IDOK);
    HWND sent = call.WaitFor("Information!");
    ASSERT_TRUE(sent);
    EXPECT_EQ(DescribeDialog(sent), Box("Information!", "Your password has been sent!", Icon::None, {IDOK}));
    PressButton(sent, IDOK);

    // The password dialog is still open and keeps what was typed.
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    // Besides keeping the entry, the dialog must not take the sent password as its answer: the
    // user still has to type it.
    EXPECT_EQ(GetControlText(dialog, kEdPassId), "typed before");
    Type(dialog, kRightPassword);
    PressButton(dialog, IDOK);
    EXPECT_TRUE(call.Finish());
    EXPECT_EQ(Captions(call.Seen()), (std::vector<std::string>{kPasswordCaption, kDeliveryCaption, "Information!"}));
    // One click on the link and one OK lead to one request. It carries the stored password, not
    // the "typed before" in the field.
    ASSERT_EQ(server_.recorder.Requests().size(), 1u);
    EXPECT_EQ(server_.recorder.Requests()[0].body,
              std::string("EmailAddress=") + kMail + "&Password=" + kRightPassword);
}

// ---- the delivery ------------------------------------------------------------

TEST_F(PasswordDialogs, NoStoredAddressMeansNoDelivery) {
    SetRegString(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperMail", Stored(kMail));  // HKLM is not looked at
    const std::function<void()> setups[] = {
        [] {},
        [] { SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail), REG_EXPAND_SZ); },
        [] { SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail) + "B"); },  // odd length
    };
    // Each setup replaces the value left by the one before, so nothing is removed between the
    // rounds.
    for (const auto& prepare : setups) {
        prepare();
        DialogCall call([this] { return SendPassword(context_); });
        HWND box = call.WaitFor("Error");
        ASSERT_TRUE(box);
        PressButton(box, IDOK);
        EXPECT_FALSE(call.Finish());
        EXPECT_EQ(call.Seen(), std::vector<Dialog>{Box("Error", "EMail address is not set!", Icon::None, {IDOK})});
    }
    // Counted after all three rounds: without an address the call ends at the error box and the
    // server is not contacted.
    EXPECT_EQ(server_.recorder.Requests().size(), 0u);
}

TEST_F(PasswordDialogs, DeliveryDialogIsLaidOutInPixelsAndCancelSendsNothing) {
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail));
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Cancel", [](HWND dialog) { PressButton(dialog, IDCANCEL); }},
        {"Escape", [](HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND dialog) { CloseBox(dialog); }},
    };
    for (const auto& [way, close] : ways) {
        DialogCall call([this] { return SendPassword(context_); });
        HWND dialog = call.WaitFor(kDeliveryCaption);
        ASSERT_TRUE(dialog) << way;
        ExpectClientSizeAndCentred(dialog, 341, 111);
        ExpectControlAt(dialog, kLblMailId, 8, 44, 325, 13);
        ExpectControlAt(dialog, kLblClickId, 8, 16, 325, 13);
        ExpectControlAt(dialog, IDOK, 89, 78, 75, 25);
        ExpectControlAt(dialog, IDCANCEL, 169, 78, 75, 25);
        // The name in the sentence is the bar name, which both context_ and toolbar.ini give as
        // "Kestrova" here.
        EXPECT_EQ(GetControlText(dialog, kLblClickId), "Click OK to have your Kestrova password emailed to:");
        EXPECT_EQ(GetControlText(dialog, kLblMailId), kMail);
        EXPECT_TRUE(StyleOf(dialog, kLblMailId) & SS_CENTER);
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
        close(dialog);
        EXPECT_FALSE(call.Finish()) << way;
        EXPECT_EQ(Captions(call.Seen()), std::vector<std::string>{kDeliveryCaption}) << way;
    }
    EXPECT_EQ(server_.recorder.Requests().size(), 0u);
}

// SendPassword with OK pressed; the box that tells the outcome (answered with OK).
Dialog DeliverWithOk(const SetupContext& context) {
    DialogCall call([&context] { return SendPassword(context); });
    HWND dialog = call.WaitFor(kDeliveryCaption);
    // The empty Dialog matches neither outcome box, so the caller's comparison fails as well. The
    // destructor of `call` ends the thread.
    if (!dialog) return {};
    PressButton(dialog, IDOK);
    // The outcome box comes up after the request is over, so the wait covers the full transfer
    // timeout and 15 seconds more. Both captions are accepted, because either outcome may be the
    // expected one.
    HWND box = call.WaitFor({"Information!", "Error!"}, kTransferTimeoutMs + 15000);
    // Described before OK is pressed, since the window is gone afterwards.
    const Dialog outcome = box ? DescribeDialog(box) : Dialog{};
    if (box) PressButton(box, IDOK);
    EXPECT_TRUE(call.Finish());  // confirmed: true whatever the request gave
    // Exactly the delivery dialog and the outcome box; a third window would mean an unexpected
    // message.
    EXPECT_EQ(call.Seen().size(), 2u);
    return outcome;
}

const Dialog kSentBox = Box("Information!", "Your password has been sent!", Icon::None, {IDOK});
// The caption is "Error!" with an exclamation mark. The box for a missing address is captioned
// "Error", so the two cannot be mistaken for each other.
const Dialog kNotSentBox = Box("Error!", "Error sending your password!", Icon::None, {IDOK});

TEST_F(PasswordDialogs, DeliveryPostsAddressAndPasswordUnencoded) {
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail));
    // Every sign here with a meaning in form data stays as it is: "%41" arrives as three
    // characters, not as "A", and the space does not become a plus.
    StorePassword(Stored("p&w=1 +x%41"));
    EXPECT_EQ(DeliverWithOk(context_), kSentBox);
    const auto requests = server_.recorder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The full address stands in the request line because the request goes through a proxy; a
    // direct request would hold just the path.
    EXPECT_EQ(requests[0].requestLine,
              "POST http://passwords.example.test:8080/web-client/PasswordController/passwordController.jsp HTTP/1.0");
    EXPECT_EQ(requests[0].Header("User-Agent"), "PostKestrovaPass");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, std::string("EmailAddress=") + kMail + "&Password=p&w=1 +x%41");
}

TEST_F(PasswordDialogs, DeliveryOfTheFallbackPasswordToTheDefaultServer) {
    WriteSettings("FallbackPass=" + Stored(kFallback));
    // With no PasswordServer line the built-in address applies. The proxy still leads to the
    // recorder, so that host is not contacted.
    EXPECT_EQ(PasswordServerAddress(context_), kDefaultPasswordServer);
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored("m@mail.example.test"));
    EXPECT_EQ(DeliverWithOk(context_), kSentBox);
    const auto requests = server_.recorder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine,
              "POST http://passwords.kestrova.example:8080/web-client/PasswordController/passwordController.jsp "
              "HTTP/1.0");
    EXPECT_EQ(requests[0].body, "EmailAddress=m@mail.example.test&Password=quillon");
}

TEST_F(PasswordDialogs, WithNoPasswordToSendNoRequestGoesOut) {
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail));
    // Adding "B" makes the encoded text odd in length, which decodes to nothing. In the third case
    // the fallback is valid but unused, because a SuperPass is present.
    const struct {
        const char* what;
        std::string settings;
        std::optional<std::string> superPass;
    } nothingToSend[] = {
        {"no SuperPass, no fallback", "", std::nullopt},
        {"no SuperPass, a fallback that decodes to nothing", "FallbackPass=" + Stored(kFallback) + "B", std::nullopt},
        {"a SuperPass that decodes to nothing", "FallbackPass=" + Stored(kFallback), Stored(kRightPassword) + "B"},
    };
    for (const auto& c : nothingToSend) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings + "\r\nPasswordServer=" + server_.address);
        // Removed before each case, so the cases do not depend on their order; those with no
        // superPass need the value absent.
        DeleteRegValue(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperPass");
        if (c.superPass) StorePassword(*c.superPass);
        EXPECT_EQ(DeliverWithOk(context_), kNotSentBox);
    }
    // The "not sent" boxes above therefore came from the program's own check and not from a
    // server's refusal.
    EXPECT_EQ(server_.recorder.Requests().size(), 0u);
    // The same server, once there is a password: one request.
    WriteSettings("FallbackPass=" + Stored(kFallback) + "\r\nPasswordServer=" + server_.address);
    DeleteRegValue(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperPass");
    EXPECT_EQ(DeliverWithOk(context_), kSentBox);
    // Shows that the zero before was not due to an unreachable server: the same address and proxy
    // deliver one request now.
    EXPECT_EQ(server_.recorder.Requests().size(), 1u);
}

TEST_F(PasswordDialogs, OutcomeMessageFollowsTheStatus) {
    SetRegString(HKEY_CURRENT_USER, kOptionsKey, "SuperMail", Stored(kMail));
    struct Case {
        HttpReply reply;
        // A reference is enough because both boxes exist for the whole run of the program.
        const Dialog& box;
    };
    // Status 200 up to and including 206 counts as sent. 199 and 207 lie just outside on either
    // side, and a connection closed without an answer counts as not sent.
    const Case cases[] = {
        {{ReplyKind::Answer, 200, "ok"}, kSentBox},          {{ReplyKind::Answer, 206, ""}, kSentBox},
        {{ReplyKind::Answer, 201, ""}, kSentBox},            {{ReplyKind::Answer, 207, ""}, kNotSentBox},
        {{ReplyKind::Answer, 404, "no"}, kNotSentBox},       {{ReplyKind::Answer, 199, ""}, kNotSentBox},
        {{ReplyKind::CloseWithoutAnswer, 0, ""}, kNotSentBox},
    };
    for (const Case& c : cases) {
        server_.recorder.SetReply(c.reply);
        EXPECT_EQ(DeliverWithOk(context_), c.box) << c.reply.status;
    }
    // One request for each case, so a failed delivery is not tried again.
    EXPECT_EQ(server_.recorder.Requests().size(), std::size(cases));

    // Takes the place of the fixture's proxy until the end of the test, with a local port where
    // nothing listens. It comes after the count above, because this attempt does not reach the
    // recorder.
    ProxyThrough nobody(ClosedLocalPort());  // the server is down
    EXPECT_EQ(DeliverWithOk(context_), kNotSentBox);
}

// ---- the form POST -----------------------------------------------------------

TEST_F(PasswordDialogs, PostFormSucceedsByItsStatusWhateverTheReply) {
    server_.recorder.SetReply({ReplyKind::Answer, 404, "not here"});
    EXPECT_FALSE(PostForm(context_, "http://p.example.test/send?x=1&y=2", "a=b"));
    server_.recorder.SetReply({ReplyKind::Answer, 200, std::string(20000, 'r')});
    EXPECT_TRUE(PostForm(context_, "http://p.example.test:81/send", "a=b"));
    const auto requests = server_.recorder.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "POST http://p.example.test:80/send?x=1&y=2 HTTP/1.0");  // query kept
    EXPECT_EQ(requests[1].requestLine, "POST http://p.example.test:81/send HTTP/1.0");
}

TEST_F(PasswordDialogs, PostFormSchemeAndPortRules) {
    const std::pair<std::string, std::string> cases[] = {
        // Capitals: not secure, yet the default port is 443.
        {"HTTPS://secure.example.test/send", "POST http://secure.example.test:443/send HTTP/1.0"},
        {"http://plain.example.test:x1/send", "POST http://plain.example.test:80/send HTTP/1.0"},
    };
    for (const auto& [url, expectedStart] : cases) {
        server_.recorder.ClearRequests();
        EXPECT_TRUE(PostForm(context_, url, "a=b")) << url;
        const auto requests = server_.recorder.Requests();
        ASSERT_EQ(requests.size(), 1u) << url;
        EXPECT_EQ(requests[0].requestLine, expectedStart) << url;
    }
}

TEST_F(PasswordDialogs, SecurePostFormSpeaksTlsAndKeepsCertificateChecks) {
    ProxyThrough direct(0);
    HttpRecorder plainServer;  // speaks no TLS: the handshake cannot succeed
    EXPECT_FALSE(PostForm(context_, "https://127.0.0.1:" + std::to_string(plainServer.Port()) + "/send", "a=b"));
    const auto requests = plainServer.Requests();
    ASSERT_GE(requests.size(), 1u);  // Wine tries the handshake more than once
    for (const HttpRequest& request : requests) {
        // A TLS handshake record, never the form in clear.
        EXPECT_EQ(request.requestLine.substr(0, 2), "\x16\x03");
        EXPECT_EQ((request.requestLine + request.headerLines + request.body).find("a=b"), std::string::npos);
    }
}

// Whatever the password server or the network does, the delivery ends within
// its bound (the dialog waits for it meanwhile).
TEST_F(PasswordDialogs, PostFormEndsWithinItsBoundWhateverTheNetworkDoes) {
    UnconnectablePort unconnectable;
    const struct {
        const char* what;
        HttpReply reply;
        bool connects;
    } cases[] = {
        {"a server that never answers", {ReplyKind::NeverAnswer, 0, ""}, true},
        {"a server that trickles its answer", {ReplyKind::Trickle, 200, "sent"}, true},
        // Last: the connection attempt given up may hold its thread for minutes.
        {"no connection completes", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A server of its own: the trickle ends with it, and the system lets
        // go of the request given up before the next case.
        HttpRecorder server;
        server.SetReply(c.reply);
        ProxyThrough proxy(c.connects ? server.Port() : unconnectable.Port());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(PostForm(context_, "http://p.example.test/send", "a=b"));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(kPasswordDeliveryMs + 1000));
        EXPECT_GT(took, std::chrono::milliseconds(kPasswordDeliveryMs - 1000)) << "the server did not hold it";
    }
}

}  // namespace
