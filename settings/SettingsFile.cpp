#include "SettingsFile.h"

#include "AtomicFile.h"
#include "PasswordSeal.h"
#include "Scramble.h"
#include "SettingsDir.h"
#include "SettingsFormat.h"
#include "UserDirs.h"

#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `path` for reading when it is a regular file; -1 otherwise. A FIFO or device in the
// file's place neither blocks the reader nor is read.
int OpenRegularFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

BOOL ReadSettingsFile(const std::string& dir, int& saveFlag, char* email, char* password,
                      const KeyStore& keys) {
    if (!email || !password)
        return FALSE;
    email[0] = '\0';
    if (!IsUsableSettingsDir(dir))
        return FALSE;
    int fd = OpenRegularFile(dir + kSettingsFileName);
    if (fd < 0)
        return FALSE;
    FieldReader reader(fd);
    std::string word;
    if (reader.ReadInt(saveFlag) && reader.ReadWord(word, kMaxWordLength)) {
        DescrambleWord(word, email);
        if (reader.ReadWord(word, kMaxPasswordWordLength) &&
            !PasswordSeal(keys).Unseal(word, password, kTextBufferSize) &&
            word.size() <= kMaxWordLength)
            DescrambleWord(word, password);
    }
    WipeString(word);
    return email[0] != '\0' ? TRUE : FALSE;
}

BOOL WriteSettingsFile(const std::string& dir, bool createDir, int saveFlag, const char* email,
                       const char* password, const KeyStore& keys) {
    std::string_view address = email ? email : "";
    std::string_view secret = password ? password : "";
    if (!IsUsableSettingsDir(dir) || address.size() > kMaxTextLength ||
        !ScrambleReadsBack(address) || secret.size() > kMaxTextLength)
        return FALSE;
    std::string word;
    bool passwordKept = secret.empty() || PasswordSeal(keys).Seal(secret, word);
    if (createDir && !MakeDirectories(dir))
        return FALSE;
    if (!ReplaceFileAtomically(dir, kSettingsFileName, FormatSettings(saveFlag, address, word)))
        return FALSE;
    return passwordKept ? TRUE : FALSE;
}
