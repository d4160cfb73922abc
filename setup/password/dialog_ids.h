// Control ids of the two password dialogs, fixed so that tests (and any robot)
// can find and drive each control. OK and Cancel are the standard IDOK (1) and
// IDCANCEL (2). Both dialogs are windows of the dialog class "#32770".
//
// The "Forgot Password?" link is a notifying static: a click sends its dialog
// WM_COMMAND with LOWORD = kLblForgotId and HIWORD = STN_CLICKED (0, the same
// value as BN_CLICKED), so posting that message clicks it.
#pragma once

// "Password Required" (TfRequirePass)
constexpr int kLblEnterPasswordId = 1001;  // "A password is required before you can continue."
constexpr int kLabel2Id = 1002;            // "Hint:"
constexpr int kLabel4Id = 1003;            // "Password:"
constexpr int kLblForgotId = 1004;         // "Forgot Password?" link
constexpr int kImage1Id = 1005;            // key picture
constexpr int kEdPassId = 1006;            // password entry, shows '*'
constexpr int kPnlHintId = 1007;           // the password hint

// "Forgotten Password Delivery" (TfSendPass)
constexpr int kLblMailId = 1101;   // the e-mail address
constexpr int kLblClickId = 1102;  // "Click OK to have your Kestrova password emailed to:"
