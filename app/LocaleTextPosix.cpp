#include "LocaleText.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

// iconv into the locale's character set, transliterating what it cannot show.
std::string ForLocale(const std::string& text) {
    const iconv_t conversion =
        iconv_open((std::string(nl_langinfo(CODESET)) + "//TRANSLIT").c_str(), "WINDOWS-1252");
    if (conversion == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0 &&
           iconv(conversion, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) {
        if (errno != EILSEQ || outLeft == 0)
            break;
        *to++ = '?'; // a byte that the code page leaves unassigned
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(conversion);
    out.resize(out.size() - outLeft);
    return out;
}
