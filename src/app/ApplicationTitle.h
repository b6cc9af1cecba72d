#pragma once

#include <string>

// The application's title, formed from the path of the program file: its file
// name, cut at the first dot, with every character after the first in lower
// case, at most 255 characters. "/usr/bin/FLAGWATCH.BIN" gives "Flagwatch".
// The path is taken as UTF-8; Linux has no OEM character set to convert from.
std::string ApplicationTitle(const std::string& programPath);
