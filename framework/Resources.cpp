#include "Resources.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

ResourceLoader g_loader = nullptr;

std::span<const unsigned char> Bytes(ResourceLoader loader, int id) {
    return loader ? loader(id) : std::span<const unsigned char>();
}

bool Decode(std::span<const unsigned char> bytes, wxBitmapType type, wxImage& image,
            int index = -1) {
    if (bytes.empty())
        return false;
    if (!wxImage::FindHandler(type))
        wxInitAllImageHandlers();
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxLogNull quiet; // a damaged resource is simply absent
    return image.LoadFile(stream, type, index) && image.IsOk();
}

// The images of an icon group, in the group's order.
std::vector<wxImage> GroupImages(std::span<const unsigned char> bytes) {
    std::vector<wxImage> images;
    if (bytes.empty())
        return images;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxInitAllImageHandlers();
    wxMemoryInputStream probe(bytes.data(), bytes.size());
    wxLogNull quiet;
    const int count = wxImage::GetImageCount(probe, wxBITMAP_TYPE_ICO);
    for (int i = 0; i < count; ++i) {
        wxImage image;
        if (Decode(bytes, wxBITMAP_TYPE_ICO, image, i))
            images.push_back(image);
    }
    return images;
}

wxIcon IconFrom(const wxImage& image) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

// Every icon handed out, by the loader, group and size it came from. Kept per loader too: icons
// handed out stay valid when another loader is installed.
using IconKey = std::tuple<ResourceLoader, int, int>;
std::map<IconKey, std::unique_ptr<wxIcon>>& Icons() {
    static std::map<IconKey, std::unique_ptr<wxIcon>> icons;
    return icons;
}

} // namespace

void SetResourceLoader(ResourceLoader loader) {
    g_loader = loader;
}

wxBitmap LoadBitmapResource(int id) {
    wxImage image;
    return Decode(Bytes(g_loader, id), wxBITMAP_TYPE_BMP, image) ? wxBitmap(image) : wxBitmap();
}

wxBitmapBundle LoadBitmapResources(int id, int id2x) {
    const wxBitmap bitmap = LoadBitmapResource(id);
    if (!bitmap.IsOk())
        return wxBitmapBundle();
    const wxBitmap twice = id2x ? LoadBitmapResource(id2x) : wxBitmap();
    if (!twice.IsOk() || twice.GetSize() != 2 * bitmap.GetSize())
        return wxBitmapBundle(bitmap);
    return wxBitmapBundle::FromBitmaps(bitmap, twice);
}

HICON LoadIconResource(int id, int size) {
    auto& slot = Icons()[{g_loader, id, size}];
    if (!slot) {
        const std::vector<wxImage> images = GroupImages(Bytes(g_loader, id));
        if (images.empty())
            return HICON{};
        // The image of the group whose size fits best: the first one of that size.
        wxImage best = images.front();
        for (const wxImage& image : images)
            if (image.GetWidth() == size) {
                best = image;
                break;
            }
        if (best.GetWidth() != size)
            best.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
        slot = std::make_unique<wxIcon>(IconFrom(best));
    }
    return IconHandle(*slot);
}

wxIconBundle IconGroupOf(HICON icon) {
    wxIconBundle group;
    const wxIcon* wanted = ToolkitIcon(icon);
    for (const auto& [key, slot] : Icons()) {
        if (wanted == nullptr || slot.get() != wanted)
            continue;
        // The first image of each size, as for one size alone.
        for (const wxImage& image : GroupImages(Bytes(std::get<0>(key), std::get<1>(key))))
            if (!group.GetIconOfExactSize(image.GetSize()).IsOk())
                group.AddIcon(IconFrom(image));
        break;
    }
    return group;
}
