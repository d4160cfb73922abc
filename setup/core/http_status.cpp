/*
 * Reads a status text as a number and judges it by a separate rule for each request.
 */
#include "http_status.h"

#include "http_address.h"

int ParseStatusText(std::string_view text) { return ParseWholeDecimal(text, -1); }

bool StatPostSucceeded(int status) { return status == 0 || status == 200; }

// As an unsigned number -1 becomes huge, so one comparison refuses negatives too.
bool EventFetchSucceeded(int status) { return static_cast<unsigned>(status) < 201u; }

bool FormPostSucceeded(int status) { return status >= 200 && status <= 206; }
