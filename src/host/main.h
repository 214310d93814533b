// The program's command line: machine options, then the DOS command line.
#pragma once

namespace electa::host {

int Main(int argc, char** argv);

}  // namespace electa::host
