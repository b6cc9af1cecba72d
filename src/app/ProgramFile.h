#pragma once

#include <string>
#include <string_view>

// The full path of the program file that this process runs, whatever name it
// was started by.
std::string ProgramFilePath();

// The file name that ends `path`, after its last folder separator.
std::string FileNameOf(std::string_view path);
