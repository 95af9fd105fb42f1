// The program's entry: the start-up of a windowed program. Static initialisation constructs the
// one application object; the framework's main routine then runs its InitInstance.
#include "app/CLoginApp.h"

CLoginApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
