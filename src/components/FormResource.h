#pragma once

#include <optional>
#include <string>

// Where the form descriptions built into the program come from: a resource
// named after the form class, holding the description's JSON text. Each
// backend finds them its own way; nullopt when there is none of that name.
std::optional<std::string> LoadFormResource(const std::string& className);
