#include "Resources.h"

#include <map>
#include <memory>
#include <tuple>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

ResourceLoader g_loader = nullptr;

std::span<const unsigned char> Bytes(int id) {
    return g_loader ? g_loader(id) : std::span<const unsigned char>();
}

bool Decode(int id, wxBitmapType type, wxImage& image, int index = -1) {
    const auto bytes = Bytes(id);
    if (bytes.empty())
        return false;
    if (!wxImage::FindHandler(type))
        wxInitAllImageHandlers();
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxLogNull quiet; // a damaged resource is simply absent
    return image.LoadFile(stream, type, index) && image.IsOk();
}

} // namespace

void SetResourceLoader(ResourceLoader loader) {
    g_loader = loader;
}

wxBitmap LoadBitmapResource(int id) {
    wxImage image;
    return Decode(id, wxBITMAP_TYPE_BMP, image) ? wxBitmap(image) : wxBitmap();
}

HICON LoadIconResource(int id, int size) {
    // Kept per loader too: icons handed out stay valid when another loader is installed.
    static std::map<std::tuple<ResourceLoader, int, int>, std::unique_ptr<wxIcon>> icons;
    auto& slot = icons[{g_loader, id, size}];
    if (!slot) {
        const auto bytes = Bytes(id);
        if (bytes.empty())
            return HICON{};
        wxMemoryInputStream probe(bytes.data(), bytes.size());
        if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
            wxInitAllImageHandlers();
        wxLogNull quiet;
        const int count = wxImage::GetImageCount(probe, wxBITMAP_TYPE_ICO);
        // The image of the group whose size fits best: the first one of that size.
        wxImage best;
        for (int i = 0; i < count; ++i) {
            wxImage image;
            if (Decode(id, wxBITMAP_TYPE_ICO, image, i) && image.GetWidth() == size) {
                best = image;
                break;
            }
        }
        if (!best.IsOk() && !Decode(id, wxBITMAP_TYPE_ICO, best, 0))
            return HICON{};
        if (best.GetWidth() != size)
            best.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
        auto icon = std::make_unique<wxIcon>();
        icon->CopyFromBitmap(wxBitmap(best));
        slot = std::move(icon);
    }
    return IconHandle(*slot);
}
