#include "host/main.h"

#include <cstdio>

namespace electa::host {

// Placeholder until the host lands.
int Main(int, char**) {
  std::fputs("electa: not built yet\n", stderr);
  return 2;
}

}  // namespace electa::host
