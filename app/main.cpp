// mirelka: a place-name lookup for the terminal.
#include "lookup/frame.hpp"

int main(int argc, char** argv) { return mirelka::lookup::RunProgram(argc, argv); }
