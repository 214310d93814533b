/*
 * Forwards the arguments unchanged; what Main returns becomes the process exit status.
 */
#include "host/command_line/main.h"

int main(int argc, char** argv) {
  return electa::host::Main(argc, argv);
}
