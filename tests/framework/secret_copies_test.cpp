// The password's copies: after the dialog has read a password field and the program has wiped
// its string, no block handed back to the C++ heap on the way still holds the password typed,
// nor the one the string held before, in the program's 8-bit form or as the toolkit's wide
// characters. The test program replaces operator new and delete, so that every block freed
// while it watches is searched before it is freed.
#include "framework/CDialog.h"
#include "tests/support/GuiTest.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <string>

namespace {

// What the heap watch looks for: set while nobody frees anything, read by operator delete.
struct Watch {
    std::atomic<bool> on{false};
    char secrets[2][64] = {};
    wchar_t wideSecrets[2][64] = {};
    std::atomic<int> found[2] = {0, 0};
};
Watch g_watch;

void Search(void* block) {
    if (block == nullptr || !g_watch.on.load())
        return;
    const size_t size = malloc_usable_size(block);
    for (int i = 0; i < 2; ++i) {
        const size_t length = std::strlen(g_watch.secrets[i]);
        const size_t wideLength = std::wcslen(g_watch.wideSecrets[i]) * sizeof(wchar_t);
        if (memmem(block, size, g_watch.secrets[i], length) ||
            memmem(block, size, g_watch.wideSecrets[i], wideLength))
            ++g_watch.found[i];
    }
}

} // namespace

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    Search(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Search(block);
    std::free(block);
}

namespace {

constexpr int IDC_SECRET = 1001;
constexpr ControlTemplate kControls[] = {
    {ControlKind::Edit, IDC_SECRET, "", 7, 7, 120, 12, WS_CHILD | WS_VISIBLE | ES_PASSWORD},
    {ControlKind::PushButton, IDCANCEL, "Abbrechen", 7, 25, 50, 14, WS_CHILD | WS_VISIBLE},
};
constexpr DialogTemplate kTemplate = {1, "Kennwort", 134, 46, WS_POPUP | WS_CAPTION, 0, kControls};

class PasswordDialog : public CDialog {
public:
    PasswordDialog() : CDialog(kTemplate) {}
    CEdit m_edit;
    CString m_password;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_SECRET, m_edit);
        DDX_Text(pDX, IDC_SECRET, m_password);
    }
};

// Looks for all of each secret but its first character, which a string that lets its block go
// may have overwritten with its end mark.
void Watch(const std::string& typed, const std::string& earlier) {
    for (int i = 0; i < 2; ++i) {
        const std::string secret = (i == 0 ? typed : earlier).substr(1);
        std::strcpy(g_watch.secrets[i], secret.c_str());
        for (size_t j = 0; j <= secret.size(); ++j)
            g_watch.wideSecrets[i][j] = static_cast<wchar_t>(secret.c_str()[j]);
        g_watch.found[i] = 0;
    }
    g_watch.on = true;
}

TEST(SecretCopies, ReadingAPasswordFieldLeavesNoCopyInFreedMemory) {
    ModalRecorder recorder;
    // Longer than a string holds inside itself, so that each copy is a block of the heap.
    const std::string typed = "Neues-Kennwort-des-Tages-2026";
    const std::string earlier = "altes-Kennwort-0123456789ab";
    // Both ways the program reads a field: into a string it holds, and by data exchange.
    const struct {
        const char* way;
        void (*read)(PasswordDialog&);
    } ways[] = {
        {"GetWindowTextA", [](PasswordDialog& d) { d.m_edit.GetWindowTextA(d.m_password); }},
        {"DDX_Text", [](PasswordDialog& d) { d.UpdateData(TRUE); }},
    };
    for (const auto& way : ways) {
        PasswordDialog dialog;
        dialog.m_password = earlier.c_str();
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            SetText(window, IDC_SECRET, wxString::FromUTF8(typed));
            Watch(typed, earlier);
            way.read(dialog);
            EXPECT_EQ(dialog.m_password.Bytes(), typed) << way.way;
            dialog.m_password.Wipe();
            g_watch.on = false;
            Click(window, IDCANCEL);
        });
        EXPECT_EQ(g_watch.found[0].load(), 0) << way.way << ": the typed password";
        EXPECT_EQ(g_watch.found[1].load(), 0) << way.way << ": the earlier password";
    }
}

// The other way: a stored password shown in the field when the dialog opens.
TEST(SecretCopies, ShowingAStoredPasswordLeavesNoCopyInFreedMemory) {
    ModalRecorder recorder;
    const std::string stored = "gespeichertes-Kennwort-0123456789";
    PasswordDialog dialog;
    dialog.m_password = stored.c_str();
    Watch(stored, stored);
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        g_watch.on = false;
        EXPECT_EQ(GetText(window, IDC_SECRET), wxString::FromUTF8(stored));
        Click(window, IDCANCEL);
    });
    dialog.m_password.Wipe();
    EXPECT_EQ(g_watch.found[0].load(), 0);
}

} // namespace
