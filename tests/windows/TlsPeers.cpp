#include "TlsPeers.h"

#include <cstdlib>
#include <sstream>

std::map<std::string, int> TlsPeerPorts(const char* variable) {
    std::map<std::string, int> ports;
    const char* given = std::getenv(variable);
    std::istringstream words(given ? given : "");
    for (std::string word; words >> word;)
        if (const auto equals = word.find('='); equals != std::string::npos)
            ports[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    return ports;
}
