#include "Usage.h"

std::string BatchStatusText() {
    return "Exit status of --batch:\n"
           "  0 logged in, 77 wrong user name or password, 69 no connection,\n"
           "  76 communication error, 78 nothing stored to log in with, 64 bad usage,\n"
           "  74 logged in but the outcome could not be written\n";
}
