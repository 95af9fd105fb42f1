// The password's copies: after the dialog has read a password field and the program has wiped
// its string, no block handed back to the C++ heap on the way still holds the password typed,
// nor the one the string held before, in the program's 8-bit form or as the toolkit's wide
// characters. The test program replaces operator new and delete, so that every block freed
// while it watches is searched before it is freed; what C's free lets go of, the toolkit's own
// conversions among it, is looked for in the whole heap while the dialog is up.
#include "framework/CDialog.h"
#include "tests/support/GuiTest.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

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

// Both ways the program reads a field: into a string it holds, and by data exchange.
const struct ReadWay {
    const char* way;
    void (*read)(PasswordDialog&);
} kReadWays[] = {
    {"GetWindowTextA", [](PasswordDialog& d) { d.m_edit.GetWindowTextA(d.m_password); }},
    {"DDX_Text", [](PasswordDialog& d) { d.UpdateData(TRUE); }},
};

TEST(SecretCopies, ReadingAPasswordFieldLeavesNoCopyInFreedMemory) {
    ModalRecorder recorder;
    // Longer than a string holds inside itself, so that each copy is a block of the heap.
    const std::string typed = "Neues-Kennwort-des-Tages-2026";
    const std::string earlier = "altes-Kennwort-0123456789ab";
    for (const ReadWay& way : kReadWays) {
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

// How many copies of `secret` in the toolkit's wide characters the heap holds: the main heap
// and every other anonymous writable mapping (the other threads' arenas), read through
// /proc/self/mem into a mapping of this call's own. A freed block's first 16 bytes hold the
// allocator's list pointers: the first four characters are not looked for.
int WideCopiesInTheHeap(const std::string& secret) {
    wchar_t pattern[64] = {}; // on the stack, which is not searched
    size_t length = 0;
    for (size_t i = 4; i < secret.size() && length < 63; ++i)
        pattern[length++] = static_cast<unsigned char>(secret[i]);
    const size_t patternBytes = length * sizeof(wchar_t);
    constexpr size_t kChunk = 1 << 20;
    void* buffer =
        mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::ifstream maps("/proc/self/maps");
    int copies = 0;
    for (std::string line; buffer != MAP_FAILED && mem >= 0 && std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        int nameAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %n", &from, &to, perms, &nameAt) < 3)
            continue;
        const std::string name = line.substr(static_cast<size_t>(nameAt));
        if (std::string(perms).rfind("rw", 0) != 0 || (!name.empty() && name != "[heap]") ||
            from == reinterpret_cast<unsigned long>(buffer))
            continue;
        for (unsigned long at = from; at < to; at += kChunk - patternBytes) {
            const ssize_t got = pread(mem, buffer, std::min<unsigned long>(kChunk, to - at),
                                      static_cast<off_t>(at));
            if (got <= 0)
                break;
            for (char* p = static_cast<char*>(buffer);
                 (p = static_cast<char*>(memmem(p, static_cast<char*>(buffer) + got - p, pattern,
                                                patternBytes))) != nullptr;
                 ++p)
                ++copies;
            if (static_cast<unsigned long>(got) < kChunk)
                break;
        }
    }
    if (mem >= 0)
        close(mem);
    if (buffer != MAP_FAILED)
        munmap(buffer, kChunk);
    return copies;
}

// The typed password, put into the field as GTK holds it (UTF-8), and read both ways: no wide
// copy of it stays in the heap, beside the field's own text and the program's 8-bit string.
TEST(SecretCopies, ReadingAPasswordFieldLeavesNoWideCopyInTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "AddressSanitizer keeps freed blocks in its quarantine, and its shadow memory is "
           "terabytes of anonymous mappings: the heap cannot be searched in this build";
#endif
    ModalRecorder recorder;
    const std::string typed = "Tages-Kennwort-im-Feld-0123456789";
    for (const ReadWay& way : kReadWays) {
        PasswordDialog dialog;
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            gtk_entry_set_text(GTK_ENTRY(window.FindWindow(IDC_SECRET)->GetHandle()),
                               typed.c_str());
            EXPECT_EQ(WideCopiesInTheHeap(typed), 0) << way.way << ": before the read";
            way.read(dialog);
            EXPECT_EQ(dialog.m_password.Bytes(), typed) << way.way;
            EXPECT_EQ(WideCopiesInTheHeap(typed), 0) << way.way << ": with the dialog up";
            dialog.m_password.Wipe();
            Click(window, IDCANCEL);
        });
    }
}

} // namespace
