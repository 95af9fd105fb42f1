/*
 * Converts Windows-1252 text to the console's code page by way of UTF-16, and hands the text back
 * unchanged when a step fails.
 */
#include "LocaleText.h"

#include <windows.h>

std::string ForLocale(const std::string& text) {
    if (text.empty())
        return text;
    // GetConsoleOutputCP gives 0 when there is no console.
    const UINT target = GetConsoleOutputCP() ? GetConsoleOutputCP() : GetACP();
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    const int units = MultiByteToWideChar(1252, 0, text.data(), size, wide.data(), size);
    if (units <= 0)
        return text;
    // This call only measures; a character may need several bytes.
    const int bytes =
        WideCharToMultiByte(target, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
    if (bytes <= 0 || WideCharToMultiByte(target, 0, wide.data(), units, out.data(), bytes, nullptr,
                                          nullptr) != bytes)
        return text;
    return out;
}
