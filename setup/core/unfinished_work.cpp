/*
 * Joins the opening, the distinct items and the closing text.
 */
#include "unfinished_work.h"

#include <algorithm>

std::string ComposeUnfinishedMessage(std::string_view opening, const UnfinishedWork& items,
                                     std::string_view howToFinish) {
    std::string message(opening);
    for (auto item = items.begin(); item != items.end(); ++item) {
        // Only earlier items are searched, so the first of equal ones stays in its place.
        if (std::find(items.begin(), item, *item) != item) continue;
        message += "\r\n- ";
        message += *item;
    }
    message += "\r\n";
    message += howToFinish;
    return message;
}
