// The key file, the key's home where no Secret Service answers: 32 key bytes in
// settings.key below the user's data directory, made with mode 0600. Its checks and what they
// protect: settings/README.md. On Windows there is none (KeyFileWin32.cpp).
#pragma once

#include "Secrets.h"

#include <string>

inline constexpr char kKeyFileName[] = "settings.key";

class KeyFile {
public:
    enum class Status { Loaded, Missing, Refused };

    // The current user's key file; its directory is empty when no home is known (and on Windows).
    static KeyFile ForCurrentUser();
    // The key file in `dir` (no trailing '/').
    explicit KeyFile(std::string dir) : m_dir(std::move(dir)) {}

    // Reads the key. Missing when there is no file; Refused when the file or its directory fails
    // the checks or the file does not hold exactly one key.
    Status Load(SecretKey& key) const;
    // Reads the key, or makes a new random one where there is none yet; first the temporaries
    // that starts killed while making the file left behind are removed. False when neither
    // works, with what stood in the way in `why` where one is given; a refused file is never
    // replaced.
    bool LoadOrCreate(SecretKey& key, std::string* why = nullptr) const;

    std::string Path() const { return m_dir + "/" + kKeyFileName; }

private:
    std::string m_dir;
};
