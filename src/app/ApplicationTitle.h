#pragma once

#include <string>
#include <string_view>

class TextCase;

// The application's title, formed from the path of the program file: its file
// name, cut at the first dot, with every character after the first in lower
// case, at most 255 characters. "/usr/bin/FLAGWATCH.BIN" gives "Flagwatch".
std::string ApplicationTitle(std::string_view programPath, const TextCase& textCase);
