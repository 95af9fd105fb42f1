#include "SettingsFile.h"

#include "AtomicFile.h"
#include "FileIo.h"
#include "OwnFile.h"
#include "PasswordSeal.h"
#include "Scramble.h"
#include "SettingsDir.h"
#include "SettingsFormat.h"
#include "UserDirs.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

std::string LongerThan(const char* what, std::size_t limit) {
    return std::string(what) + " is longer than " + std::to_string(limit) + " bytes";
}

// Why the file cannot hold `address`; empty when it can.
std::string AddressTrouble(std::string_view address) {
    if (address.size() > kMaxTextLength)
        return LongerThan("the address", kMaxTextLength);
    if (!ScrambleReadsBack(address))
        return "the address holds a byte that the file cannot hold";
    // The reader takes such a word for a password word, never for an address.
    if (PasswordSeal::IsSealedWord(ScrambledWord(address)))
        return "the address begins with bytes that the file cannot hold";
    return {};
}

BOOL Failed(std::string* why, std::string reason) {
    if (why)
        *why = std::move(reason);
    return FALSE;
}

} // namespace

SettingsRead ReadSettingsFile(const std::string& dir, int& saveFlag, char* email, char* password,
                              const KeyStore& keys) {
    if (!email || !password)
        return {SettingsFound::kNoFile};
    email[0] = '\0';
    if (!IsUsableSettingsDir(dir))
        return {SettingsFound::kNoFile};
    std::string refusal;
    int fd = OpenOwnRegularFile(dir + kSettingsFileName, refusal);
    if (fd < 0) {
        if (!refusal.empty())
            return {SettingsFound::kRefused, std::move(refusal)};
        return {SettingsFound::kNoFile};
    }
    FieldReader reader(fd);
    std::string word;
    SettingsRead read = {SettingsFound::kNoAddress};
    // A sealed word is never an address: where the address line is empty, the word that the
    // reader finds next is the password's, and the file holds no address.
    if (reader.ReadInt(saveFlag) && reader.ReadWord(word, kMaxWordLength) &&
        !PasswordSeal::IsSealedWord(word)) {
        DescrambleWord(word, email);
        read.found = SettingsFound::kNoPassword;
        if (!reader.ReadWord(word, kMaxPasswordWordLength)) {
            // No password word: the password stays as the caller put it.
        } else if (PasswordSeal::IsSealedWord(word)) {
            // Junk from descrambling a sealed word must never reach the server.
            KeyringTrouble trouble;
            if (PasswordSeal(keys).Unseal(word, password, kTextBufferSize, &trouble)) {
                read = {SettingsFound::kRead};
            } else {
                password[0] = '\0';
                if (trouble.miss == KeyringMiss::kNoAnswer)
                    read = {SettingsFound::kKeySilent, std::move(trouble.why)};
                else if (!trouble.why.empty())
                    read = {SettingsFound::kKeyLocked, std::move(trouble.why)};
            }
        } else if (word.size() <= kMaxWordLength) {
            DescrambleWord(word, password);
            if (password[0] != '\0')
                read.found = SettingsFound::kRead;
        }
    }
    WipeString(word);
    if (email[0] == '\0')
        return {SettingsFound::kNoAddress};
    return read;
}

BOOL WriteSettingsFile(const std::string& dir, bool createDir, int saveFlag, const char* email,
                       const char* password, const KeyStore& keys, std::string* why) {
    std::string_view address = email ? email : "";
    std::string_view secret = password ? password : "";
    if (!IsUsableSettingsDir(dir))
        return Failed(why, LongerThan("the directory's name", kMaxSettingsDirLength));

    // What is not kept, and why. With the flag set, what cannot be held refuses the whole save.
    std::string notKept;
    if (std::string trouble = AddressTrouble(address); !trouble.empty()) {
        if (saveFlag != 0)
            return Failed(why, trouble);
        notKept = trouble + "; saved without the address";
        address = {};
    } else if (secret.size() > kMaxTextLength) {
        const std::string tooLong = LongerThan("the password", kMaxTextLength);
        if (saveFlag != 0)
            return Failed(why, tooLong);
        notKept = tooLong + "; saved without the password";
        secret = {};
    }
    if (address.empty() && !secret.empty()) {
        if (notKept.empty())
            notKept = "the password is not stored without an address";
        secret = {};
    }
    std::string word;
    std::string trouble;
    if (!secret.empty() && !PasswordSeal(keys).Seal(secret, word, &trouble))
        notKept = "the password is not stored: " + trouble;

    if (createDir && !MakeDirectories(dir))
        return Failed(why, std::string("the directory cannot be made: ") + std::strerror(errno));
    std::string refusal;
    if (!ReplaceFileAtomically(dir, kSettingsFileName, FormatSettings(saveFlag, address, word),
                               &refusal)) {
        const int error = errno;
        // A save meant to keep no password must not leave an older one behind; what the save
        // refuses to write to, it does not remove either.
        if (saveFlag == 0 && refusal.empty())
            RemoveFile(FileBehindLinks(dir + kSettingsFileName));
        return Failed(why, refusal.empty() ? std::strerror(error) : refusal);
    }
    if (!notKept.empty())
        return Failed(why, notKept);
    return TRUE;
}
