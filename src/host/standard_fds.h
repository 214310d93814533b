// Standard input, output and error as the program found them, and what a child may inherit.
//
// A board's daemon may start the door with some of descriptors 0, 1 and 2 closed. The first
// descriptors the program made of its own (the signal wake-up pipe, a socket, a data file)
// would then take those numbers: its own output read back as the caller's keys, a log line
// written into a file. So each one found closed is opened on /dev/null at once, and a line
// side that would have used it is refused.
#pragma once

namespace electa::host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Called first thing,
// before the program opens anything.
void OpenClosedStandardDescriptors();
// Descriptor `fd` (0, 1 or 2) was closed when the program started; it holds /dev/null now.
bool StandardDescriptorWasClosed(int fd);

// In a child between fork() and exec(): closes every descriptor above standard error, so
// that nothing the board passed the door or the door opened reaches the child.
void CloseDescriptorsForChild();

}  // namespace electa::host
