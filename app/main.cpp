// The program's entry: the toolkit's start-up for a windowed program, which runs the one
// application object's InitInstance.
#include "framework/CWinApp.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
