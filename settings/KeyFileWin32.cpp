// On Windows the system protects the stored password itself (PasswordSealWin32.cpp): there is no
// key file.
#include "KeyFile.h"

KeyFile KeyFile::ForCurrentUser() {
    return KeyFile(std::string());
}

KeyFile::Status KeyFile::Load(SecretKey& /*key*/) const {
    return Status::Missing;
}

bool KeyFile::LoadOrCreate(SecretKey& /*key*/, std::string* why) const {
    if (why)
        *why = "the system's data protection keeps the key";
    return false;
}
