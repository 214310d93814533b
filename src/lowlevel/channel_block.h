// The low-level library's two channel blocks. Block n holds window n's record and, once a
// serial port claims it, that port's record and its receive and transmit rings. The serial
// driver and the window library share them and their one-time initialisation.
#pragma once

#include <array>
#include <cstdint>

#include "platform/registers.h"

namespace electa::lowlevel {

constexpr int kRingSize = 8192;
constexpr int kPortCount = 16;

struct PortRecord {
  uint16_t base_address = 0;
  uint16_t irq = 0;
  // Register ports: base + 0 is the data register and divisor low.
  uint16_t data_port = 0;
  uint16_t interrupt_enable_port = 0;  // + 1, also divisor high
  uint16_t interrupt_id_port = 0;      // + 2
  uint16_t line_control_port = 0;      // + 3
  uint16_t modem_control_port = 0;     // + 4
  uint16_t line_status_port = 0;       // + 5
  uint16_t modem_status_port = 0;      // + 6
  uint8_t open = 0;
  uint8_t suspended = 0;
  uint8_t cts_flow = 0;
  int16_t baud_code = 0;
  uint8_t parity = 0, data_bits = 0, stop_bits = 0;
  // The UART registers as found at open.
  uint8_t saved_divisor_low = 0, saved_divisor_high = 0;
  uint8_t saved_interrupt_enable = 0, saved_line_control = 0, saved_modem_control = 0;
  uint8_t line_status = 0;   // last read of line status
  uint8_t modem_status = 0;  // last read of modem status
  uint16_t rx_count = 0, rx_read = 0, rx_write = 0, rx_size = kRingSize;
  uint16_t tx_count = 0, tx_read = 0, tx_write = 0, tx_size = kRingSize;
  uint16_t sent_count = 0;
  uint16_t tx_retry = 0;  // ticks until the next try after a CTS stop; 0 = none
  uint16_t ticks_since_service = 0;
  uint16_t open_ticks = 0;
};

enum class Writer : uint8_t { kPlain, kAnsi };

struct WindowRecord {
  Writer writer = Writer::kPlain;
  uint16_t page_offset = 0;
  uint8_t cursor_col = 0, cursor_row = 0;  // 0-based screen coordinates
  uint16_t screen_segment = 0;
  uint16_t write_offset = 0;
  uint16_t retrace_port = 0;  // CRT status port to wait on before each store, or 0
  uint16_t columns = 0;
  uint8_t page = 0;
  uint8_t top = 0xFF, left = 0, bottom = 0, right = 0;  // top = FFh: not defined
  uint8_t word_wrap = 0;
  uint8_t attribute = 0x07;
  uint8_t tab_width = 8;
  uint8_t ansi_state = 0;  // 0 normal, 1 after ESC, 2 inside ESC [ parameters
  std::array<uint16_t, 10> ansi_params{};
  uint8_t ansi_index = 0;
  uint8_t saved_row = 0, saved_col = 0;
};

struct ChannelBlock {
  WindowRecord window;
  int port = 0;  // the serial port that claimed the block, 0 = free
  PortRecord port_record;
  // kRingSize bytes each, of the library's one block of rings (LibraryState).
  uint8_t* rx_buffer = nullptr;
  uint8_t* tx_buffer = nullptr;
  bool has_saved_vector = false;  // the line's vector as found when the port first took it
  platform::FarPtr saved_vector;
};

struct PortTableEntry {
  uint16_t base_address = 0x3F8;
  uint16_t irq = 4;
  int block = 0;  // 0 none, 1 or 2
};

}  // namespace electa::lowlevel
