// HTTP status texts as servers send them, and the status rule of each of the
// setup program's three requests. Pure: no Windows header.
#pragma once
#include <string_view>

// A status code text as the server sent it; -1 when it is not a whole number.
int ParseStatusText(std::string_view text);

// The statistics POST: success on 200, and when no status could be read (0).
bool StatPostSucceeded(int status);
// The event address GET: success on a status from 0 to 200 (-1 fails).
bool EventFetchSucceeded(int status);
// The password delivery POST: success on a status from 200 to 206.
bool FormPostSucceeded(int status);
