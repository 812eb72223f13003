#include "gui/app/Tarvex.h"

int main(int argc, char** argv) { return tarvex::RunTarvex(argc, argv); }
