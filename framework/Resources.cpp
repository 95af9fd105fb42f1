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

wxBitmap BitmapFrom(ResourceLoader loader, int id) {
    wxImage image;
    return Decode(Bytes(loader, id), wxBITMAP_TYPE_BMP, image) ? wxBitmap(image) : wxBitmap();
}

// A picture and the same picture at twice the pixels, which is decoded only once something asks
// for another size than the picture's own: at scale 1, the only scale of most screens, never.
// Whatever is asked then, the answer is the one of a bundle of both pictures, or of the picture
// alone where the other one is absent or not twice the size.
class TwiceOnDemand : public wxBitmapBundleImpl {
public:
    TwiceOnDemand(const wxBitmap& bitmap, ResourceLoader loader, int id2x)
        : m_bitmap(bitmap), m_loader(loader), m_id2x(id2x) {}

    wxSize GetDefaultSize() const override { return m_bitmap.GetSize(); }

    wxSize GetPreferredBitmapSizeAtScale(double scale) const override {
        return scale == 1.0 ? m_bitmap.GetSize() : Both().GetPreferredBitmapSizeAtScale(scale);
    }

    wxBitmap GetBitmap(const wxSize& size) override {
        return size == m_bitmap.GetSize() ? m_bitmap : Both().GetBitmap(size);
    }

private:
    const wxBitmapBundle& Both() const {
        if (!m_both.IsOk()) {
            const wxBitmap twice = BitmapFrom(m_loader, m_id2x);
            m_both = twice.IsOk() && twice.GetSize() == 2 * m_bitmap.GetSize()
                         ? wxBitmapBundle::FromBitmaps(m_bitmap, twice)
                         : wxBitmapBundle(m_bitmap);
        }
        return m_both;
    }

    const wxBitmap m_bitmap;
    const ResourceLoader m_loader;
    const int m_id2x;
    mutable wxBitmapBundle m_both;
};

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
    return BitmapFrom(g_loader, id);
}

wxBitmapBundle LoadBitmapResources(int id, int id2x) {
    const wxBitmap bitmap = LoadBitmapResource(id);
    if (!bitmap.IsOk())
        return wxBitmapBundle();
    if (!id2x)
        return wxBitmapBundle(bitmap);
    return wxBitmapBundle::FromImpl(new TwiceOnDemand(bitmap, g_loader, id2x));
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
