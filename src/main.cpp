/*
 * Hands the arguments to shell::run, whose return is the exit status.
 */
#include "shell/run.hpp"

int main(int argc, char** argv) {
    return tandrel::shell::run(argc, argv);
}
