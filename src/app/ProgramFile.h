#pragma once

#include <string>

// The full path of the program file that this process runs, whatever name it
// was started by.
std::string ProgramFilePath();
