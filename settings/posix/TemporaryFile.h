// The temporary file that a replacement, or the key file, is written to before it is put in
// place (AtomicFilePosix.cpp).
#pragma once

#include <string>
#include <string_view>

// A file written in full under a temporary name of this program's own beside `name` in `dir`
// (empty for the current directory, else ending in '/'): kTemporaryPrefix, `name`, '.' and six
// letters or digits, made exclusively with mode 0600, synced, and locked (flock) from its
// creation until the object goes. The object removes the file when it goes, unless Keep() says
// that it has been renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const std::string& dir, std::string_view name) : m_dir(dir), m_name(name) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the file with `bytes` as its content. False, with errno saying why, when that fails;
    // then nothing of it is left.
    bool Write(std::string_view bytes);
    const std::string& Path() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    std::string m_dir;
    std::string m_name;
    std::string m_path;
    int m_lock = -1;
    bool m_kept = false;
};
