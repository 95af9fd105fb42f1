// The program's binary resources (bitmaps, icons), looked up by number.
#pragma once

#include "AfxTypes.h"

#include <cstddef>
#include <span>
#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

using ResourceLoader = std::span<const unsigned char> (*)(int id);

// The program installs the loader of its embedded resources at start-up.
void SetResourceLoader(ResourceLoader loader);

// A bitmap resource decoded, or an invalid bitmap when there is none.
wxBitmap LoadBitmapResource(int id);
// A picture for every scale of the screen: bitmap resource `id`, and `id2x`, the same picture
// drawn at twice the pixels, for a screen at scale 2 (0, or a resource that is absent or not
// twice the size, for none: the toolkit then scales `id` up).
wxBitmapBundle LoadBitmapResources(int id, int id2x);
// The icon of an icon group at the given pixel size, or null when there is none. Icons are
// loaded once and shared for the whole run.
HICON LoadIconResource(int id, int size);

// The handle for an icon the program keeps for the whole run, and the toolkit's icon behind a
// handle (null for none): on GTK the same object, on Windows the system's icon handle
// (IconHandleGtk.cpp, IconHandleWin32.cpp).
HICON IconHandle(const wxIcon& icon);
const wxIcon* ToolkitIcon(HICON icon);

// Every size of the icon group that `icon` was loaded from (the first image of each size), for a
// window's icons; empty for an icon that LoadIconResource did not hand out.
wxIconBundle IconGroupOf(HICON icon);
