#include "platform/video.h"

#include "platform/machine.h"

namespace electa::platform {

// Placeholder until the adapter model lands.
Video::Video(Machine& machine, bool monochrome) : machine_(machine), monochrome_(monochrome) {}
uint8_t Video::In(uint16_t) { return 0xFF; }
void Video::Out(uint16_t, uint8_t) {}
int Video::cursor_row() const { return 0; }
int Video::cursor_col() const { return 0; }
bool Video::cursor_visible() const { return true; }
ScreenImage Video::Image() const {
  ScreenImage image;
  image.cells = machine_.memory().Data(uint32_t(segment()) << 4);
  image.monochrome = monochrome_;
  return image;
}

}  // namespace electa::platform
