// Helper of connection_lookup_test: connects to the name it is given with a time limit of one
// second and ends by returning from main, whatever lookup is still under way then. Exit status
// 0 when Connect failed as for an unknown host, 1 otherwise, 2 for a wrong command line.
#include "pop3/CPop3Connection.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    CPop3Connection connection;
    return connection.Connect(argv[1], 110, 1) == CPop3Connection::kHostUnknown ? 0 : 1;
}
