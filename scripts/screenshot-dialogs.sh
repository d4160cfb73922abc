#!/bin/sh
# Screenshots of the two password dialogs for docs/, made under Xvfb with Wine's
# X11 driver in a throwaway prefix of their own:
#   scripts/screenshot-dialogs.sh [BUILD_DIR]      (default: build/win64)
# BUILD_DIR is a built win64 tree (setup_shell and the cipher libraries). A small
# driver program is linked against them; it shows the password dialog with a
# sample hint, the script clicks "Forgot Password?" with the X mouse, and the
# delivery dialog comes up with a sample address. Writes docs/password-dialog.png
# and docs/delivery-dialog.png. Nothing is sent anywhere: both dialogs are
# closed with Escape. Needs Debian's xvfb, xdotool, x11-apps, netpbm and
# fonts-wine (the dialogs' fonts: MS Sans Serif and Tahoma).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/win64}")
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
work=$(mktemp -d /tmp/kestrova-shots.XXXXXX)
prefix=$work/prefix
xvfb_pid=
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
    [ -d "$prefix" ] && "$server" -k </dev/null >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A 32-bit build's driver is a 32-bit program, which not every machine runs.
if grep -q '^CMAKE_LINKER:FILEPATH=.*i686-w64-mingw32' "$build/CMakeCache.txt" 2>/dev/null &&
   ! why=$("$root/scripts/runs-32-bit.sh"); then
    echo "$build is a 32-bit build, and this machine cannot run 32-bit programs: $why" >&2
    exit 1
fi
for library in setup/libsetup_shell.a cipher/libcipher_setup.a cipher/libcipher_cryptoapi.a \
               cipher/core/libcipher_core.a setup/core/libsetup_core.a; do
    [ -f "$build/$library" ] || { echo "not built: $build/$library" >&2; exit 1; }
done

# The driver: sample values in the throwaway registry, then the real dialog.
# A helper thread reports where the link is on the screen.
cat > "$work/driver.cpp" <<'EOF'
#include <windows.h>

#include <cstdio>
#include <string>

#include "environment.h"
#include "password/dialog_ids.h"
#include "password/require_pass.h"

// Letter pairs without the header marker: read back as they are.
static std::string LetterPairs(const std::string& text) {
    std::string pairs;
    for (unsigned char byte : text) pairs += char('A' + byte % 16), pairs += char('A' + byte / 16);
    return pairs;
}

static void Store(HKEY root, const char* name, const std::string& text) {
    HKEY key;
    if (RegCreateKeyExA(root, "Software\\KestrovaShots\\Options", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(key);
}

static DWORD WINAPI ReportLink(void*) {
    for (int attempt = 0; attempt < 300; ++attempt, Sleep(100)) {
        HWND dialog = FindWindowA("#32770", "Password Required");
        HWND link = dialog ? GetDlgItem(dialog, kLblForgotId) : nullptr;
        if (!link || !IsWindowVisible(dialog)) continue;
        RECT rect;
        GetWindowRect(link, &rect);
        if (FILE* out = std::fopen("C:\\link.txt", "w")) {
            std::fprintf(out, "%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            std::fclose(out);
        }
        return 0;
    }
    return 1;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    g_setup.moduleKey = "KestrovaShots";
    g_setup.installFolder = "C:\\KestrovaShots\\";
    Store(HKEY_LOCAL_MACHINE, "SuperHint", LetterPairs("Name of our first dog"));
    Store(HKEY_CURRENT_USER, "SuperMail", LetterPairs("parent@mail.example.test"));
    CloseHandle(CreateThread(nullptr, 0, ReportLink, nullptr, 0, nullptr));
    RequirePassword();
    return 0;
}
EOF
x86_64-w64-mingw32-g++-posix -std=c++20 -Os -mwindows -static -I"$root/setup" -I"$root" -o "$work/driver.exe" \
    "$work/driver.cpp" "$build/setup/libsetup_shell.a" "$build/cipher/libcipher_setup.a" \
    "$build/cipher/libcipher_cryptoapi.a" "$build/cipher/core/libcipher_core.a" "$build/setup/core/libsetup_core.a" \
    -lwininet -lversion -ladvapi32 -lgdi32 -luser32

# A free X display.
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
sleep 1

# The prefix, with the X11 driver and windows that Wine draws itself.
mkdir -p "$prefix"
"$server" -p </dev/null >/dev/null 2>&1
"$wine" wineboot -i </dev/null >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
for font in sserife.fon ms_sans_serif.ttf tahoma.ttf tahomabd.ttf marlett.ttf; do
    if [ -f "/usr/share/wine/fonts/$font" ]; then
        cp "/usr/share/wine/fonts/$font" "$prefix/drive_c/windows/Fonts/"
    else
        echo "warning: /usr/share/wine/fonts/$font missing (package fonts-wine); text will look wrong" >&2
    fi
done
"$server" -k </dev/null >/dev/null 2>&1 || true
"$server" -w </dev/null >/dev/null 2>&1 || true
"$server" -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1

"$wine" "$work/driver.exe" </dev/null >/dev/null 2>&1 &
driver_pid=$!

shoot() {  # window name, output file
    id=$(timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
    sleep 1  # let it paint
    xwd -silent -id "$id" | xwdtopnm 2>/dev/null | pnmtopng > "$2"
    echo "$2"
}

mkdir -p "$root/docs"
shoot "Password Required" "$root/docs/password-dialog.png"
password_window=$id

link="$prefix/drive_c/link.txt"
for _ in $(seq 50); do [ -s "$link" ] && break; sleep 0.2; done
read -r x y < "$link"
xdotool mousemove "$x" "$y" click 1
shoot "Forgotten Password Delivery" "$root/docs/delivery-dialog.png"

xdotool key --window "$id" Escape
sleep 1
# Wine may have given the password dialog a new X window meanwhile: look it up again.
password_window=$(xdotool search --onlyvisible --name '^Password Required$' | head -n 1) || true
[ -n "$password_window" ] && xdotool key --window "$password_window" Escape || true
for _ in $(seq 50); do kill -0 "$driver_pid" 2>/dev/null || break; sleep 0.2; done
