// The program: reads the machine options, builds the emulated PC with the host's devices
// around it, runs the door program and returns its exit code.
//
// Exit codes: the door's own (through DOS's terminate service); 2 for a wrong machine
// option, before the door starts; 3 when the emulation fails; 128 plus the signal when a
// signal ended the run.
#pragma once

namespace electa::host {

int Main(int argc, char** argv);

}  // namespace electa::host
