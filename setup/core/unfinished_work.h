// What a job could not do, told once at its end. Pure: no Windows header.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The steps a job could not do, each a short phrase that names what is left
// ("the entry in the list of installed programs"), in the order they failed.
using UnfinishedWork = std::vector<std::string>;

// The one message that tells them: `opening`, one line "- <item>" per item
// (an item said twice is told once), then `howToFinish`. Lines are joined by
// CR LF, as a message box shows them.
std::string ComposeUnfinishedMessage(std::string_view opening, const UnfinishedWork& items,
                                     std::string_view howToFinish);
