// The program's string table: numbered message texts compiled into the program, looked up by
// number the way a string resource is loaded from the running module.
#pragma once

#include "AfxTypes.h"

#include <span>

struct StringResource {
    UINT id;
    const char* text; // Windows-1252 bytes, zero-terminated
};

// The module handle of the running program: it stands for the string table in use.
struct ModuleResources;
using HINSTANCE = const ModuleResources*;

HINSTANCE GetModuleHandleA(const char* moduleName);

// Copies at most size - 1 characters of text `id` into `buffer`, then a zero byte. Returns the
// number of characters copied; 0 (and an empty buffer) when the number has no text.
int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size);

// The text of `id` in the table in use, or null.
const char* FindStringResource(UINT id);

// Makes `table` the program's string table. The application installs its own table at start-up;
// tests install tables of their own. The table must outlive its use.
void SetStringTable(std::span<const StringResource> table);

// How many times LoadStringA has copied a text since the table was installed.
int StringLoadCount();
