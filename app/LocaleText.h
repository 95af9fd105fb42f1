// Text for the user's terminal or console.
#pragma once

#include <string>

// Windows-1252 `text` in the encoding of the user's locale (on Windows: of the console, else of
// the system's ANSI code page); a character it cannot show becomes the closest it can, or "?".
std::string ForLocale(const std::string& text);
