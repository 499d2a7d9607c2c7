// The window tests of the whole engine run on a virtual X server of their own under CI
// (VirtualXServer.h).
#include "VirtualXServer.h"

int main(int argc, char** argv) { return RVWindowTestMain(argc, argv); }
