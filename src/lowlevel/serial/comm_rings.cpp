// The main flow's side of the rings: queueing text to send, taking received bytes, and the
// status calls a waiting loop polls.
#include <algorithm>

#include "lowlevel/library.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr int kMaxReadCount = 1024;

}  // namespace

// The whole text or nothing: the output routine never has to split a text.
void SerialDriver::CommSend(int port, const std::string& text, int& error) {
  machine_.Pump();
  ChannelBlock* block = LookUpOpenPort(port, error);
  if (!block || text.empty()) return;
  PortRecord& r = block->port_record;
  if (int(r.tx_count) + int(text.size()) > int(r.tx_size)) {
    error = comm_error::kNoRoom;
    return;
  }
  const bool was_idle = r.tx_count == 0;
  for (const char c : text) {
    block->tx_buffer[r.tx_write] = uint8_t(c);
    r.tx_write = uint16_t((r.tx_write + 1) % r.tx_size);
    ++r.tx_count;
  }
  // A running transmission takes the new bytes from the ring by itself.
  if (was_idle) KickTransmitter(*block);
}

std::string SerialDriver::CommRead(int port, int max_count, int& error) {
  machine_.Pump();
  ChannelBlock* block = LookUpOpenPort(port, error);
  if (!block) return {};
  PortRecord& r = block->port_record;
  const int wanted = std::min(max_count, kMaxReadCount);
  std::string text;
  while (int(text.size()) < wanted && r.rx_count > 0) {
    text.push_back(char(block->rx_buffer[r.rx_read]));
    r.rx_read = uint16_t((r.rx_read + 1) % r.rx_size);
    --r.rx_count;
  }
  // A program taking bytes from the ring is busy, whatever it makes of them: counted as idle,
  // it would sleep to the next second every few bytes of a burst the UART has already taken.
  if (!text.empty()) machine_.NoteActivity();
  return text;
}

void SerialDriver::CommRxCount(int port, int& count, int& error) {
  machine_.IdlePoll();
  count = 0;
  if (ChannelBlock* block = LookUpOpenPort(port, error)) count = block->port_record.rx_count;
}

void SerialDriver::CommTxStatus(int port, int& sent, int& pending, int& error) {
  machine_.IdlePoll();
  sent = pending = 0;
  ChannelBlock* block = LookUpOpenPort(port, error);
  if (!block) return;
  PortRecord& r = block->port_record;
  sent = r.sent_count;
  r.sent_count = 0;
  pending = r.tx_count;
}

// The last reading the interrupt service or the tick poll took, not a fresh one.
void SerialDriver::CommModemStatus(int port, ModemBits& bits, int& error) {
  machine_.IdlePoll();
  bits = ModemBits{};
  ChannelBlock* block = LookUpOpenPort(port, error);
  if (!block) return;
  const uint8_t s = block->port_record.modem_status;
  auto bit = [s](int n) { return (s >> n) & 1; };
  bits.carrier_detect = bit(7);
  bits.ring_indicator = bit(6);
  bits.data_set_ready = bit(5);
  bits.clear_to_send = bit(4);
  bits.carrier_changed = bit(3);
  bits.ring_ended = bit(2);
  bits.data_set_ready_changed = bit(1);
  bits.clear_to_send_changed = bit(0);
}

}  // namespace electa::lowlevel
