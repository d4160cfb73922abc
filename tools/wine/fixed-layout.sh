# Sourced by the Wine scripts: sets fixed_layout to the command that starts a
# program with address-space randomization off, or to nothing where the
# kernel refuses that. Every Wine process a test starts inherits it. With
# randomization on, a new Wine process now and then finds the address of the
# shared user data taken and fails to start ("failed to map the shared user
# data: c0000018"; its parent sees ERROR_INTERNAL_ERROR, 1359): measured
# here, 3 failed starts in 19,000 with it on and none in 20,000 with it off,
# enough to fail a fault matrix, which starts thousands, now and then.
fixed_layout=""
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed_layout="setarch $(uname -m) -R"
fi
