/*
 * Keeps one table of numbered texts for the whole process and copies texts out of it by number. A
 * single object, made on first use, holds the table and the count of copies, and its address
 * serves as the module handle. Until SetStringTable has run the table is empty and no number has a
 * text.
 */
#include "StringTable.h"

#include <algorithm>
#include <cstring>

struct ModuleResources {
    std::span<const StringResource> table;
    int loads = 0;
};

namespace {
ModuleResources& Module() {
    static ModuleResources module;
    return module;
}
} // namespace

HINSTANCE GetModuleHandleA(const char* /*moduleName*/) {
    return &Module();
}

void SetStringTable(std::span<const StringResource> table) {
    Module().table = table;
    Module().loads = 0;
}

int StringLoadCount() {
    return Module().loads;
}

const char* FindStringResource(UINT id) {
    const auto& table = Module().table;
    // With duplicate numbers the first entry wins.
    auto it = std::find_if(table.begin(), table.end(),
                           [id](const StringResource& entry) { return entry.id == id; });
    return it == table.end() ? nullptr : it->text;
}

int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    // The handle is only tested for null; the text comes from the table in use.
    const char* text = module ? FindStringResource(id) : nullptr;
    if (text == nullptr)
        return 0;
    ++Module().loads;
    // One byte stays free for the zero: "Hello" with size 4 gives "Hel" and returns 3.
    const std::size_t count = std::min(std::strlen(text), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}
