// The key file: where no Secret Service answers, the key that seals the stored password lives in
// a file of its own below the user's data directory ($XDG_DATA_HOME/brevikon/settings.key, by
// default ~/.local/share/brevikon/). It holds the 32 key bytes and nothing else. The file is made
// exclusively with mode 0600 and is refused when it belongs to someone else, when group or others
// have any access to it, or when its directory can be written by others: then the password is
// protected by the file system's permissions alone, and only while they stand.
#pragma once

#include "Secrets.h"

#include <string>

inline constexpr char kKeyFileName[] = "settings.key";

class KeyFile {
public:
    enum class Status { Loaded, Missing, Refused };

    // The current user's key file; its directory is empty when no home is known.
    static KeyFile ForCurrentUser();
    // The key file in `dir` (no trailing '/').
    explicit KeyFile(std::string dir) : m_dir(std::move(dir)) {}

    // Reads the key. Missing when there is no file; Refused when the file or its directory fails
    // the checks above or the file does not hold exactly one key.
    Status Load(SecretKey& key) const;
    // Reads the key, or makes a new random one where there is none yet; first the temporaries
    // that starts killed while making the file left behind are removed. False when neither
    // works, with what stood in the way in `why` where one is given; a refused file is never
    // replaced.
    bool LoadOrCreate(SecretKey& key, std::string* why = nullptr) const;

    std::string Path() const { return m_dir + "/" + kKeyFileName; }

private:
    bool DirectoryIsSafe() const;
    bool Create(std::string& why) const;

    std::string m_dir;
};
