/*
 * Entry point: passes the command line to runImportProgram and returns its status.
 */
#include "ImportProgram.h"

int main(int argc, char *argv[])
{
    return runImportProgram(argc, argv);
}
