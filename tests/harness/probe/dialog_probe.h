#pragma once
// Shared between the harness and the probe it places into programs under test.
constexpr char kDialogProbeMessage[] = "KestrovaHarnessDialogProbe";
constexpr char kDialogProbeProperty[] = "KestrovaHarnessIconKind";
// Property values; 0 means "not answered yet".
enum : int { kProbeNoIcon = 1, kProbeWarning, kProbeQuestion, kProbeInformation, kProbeError, kProbeOtherIcon };
