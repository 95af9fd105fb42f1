// Writes pop3mail.ini as the program saves it, with the current user's keys (the Secret Service
// on the session bus where there is one): for the scripts that run the installed program on a
// profile with a sealed password.
//   brevikon_store_settings <settings directory> <address>   (the password on standard input)
#include "settings/KeyStore.h"
#include "settings/Secrets.h"
#include "settings/SettingsFile.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <settings directory> <address> < password\n";
        return 2;
    }
    std::string dir = argv[1];
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    std::string password;
    std::getline(std::cin, password);
    std::string why;
    const BOOL written = WriteSettingsFile(dir, true, 1, argv[2], password.c_str(),
                                           KeyStore::ForCurrentUser(), &why);
    WipeString(password);
    if (!written) {
        std::cerr << "the settings were not written: " << why << "\n";
        return 1;
    }
    return 0;
}
