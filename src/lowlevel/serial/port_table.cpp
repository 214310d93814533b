// The library-wide port table: the 16 logical ports with their base addresses and lines,
// the PS/2 variant, and which channel block each port has claimed.
#include "lowlevel/library.h"
#include "lowlevel/serial/irq_line.h"
#include "lowlevel/serial/serial_driver.h"
#include "lowlevel/serial/uart_registers.h"
#include "platform/com_ports.h"
#include "platform/machine.h"
#include "runtime/runtime.h"

namespace electa::lowlevel {
namespace {

// Ports 1-4 are COM1-COM4 at their usual addresses and lines; 5-8 repeat them and 9-16
// start as COM1, for a sysop to move with CommSetAddress.
constexpr const platform::ComPort& kHighPortDefault = platform::kComPorts[0];

// A PS/2 puts its further serial ports at these addresses, ports 3 to 8, and every port
// but the first on line 3.
constexpr uint16_t kPs2Addresses[6] = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};
constexpr int kFirstPs2AddressPort = 3;
constexpr uint16_t kPs2Line = 3;

// INT 15h C0h returns ES:BX at a table: a length word, then the model and submodel bytes.
constexpr uint8_t kGetConfiguration = 0xC0;
constexpr uint32_t kModelOffset = 2;
constexpr uint32_t kSubmodelOffset = 3;

bool IsPs2Model(uint8_t model, uint8_t submodel) {
  if (model == 0xFA || model == 0xF8) return true;  // models 30 and 50-80
  // Model FCh is the AT family; these submodels are the PS/2 models 50, 60 and 50Z.
  return model == 0xFC && (submodel == 0x04 || submodel == 0x05 || submodel == 0x09);
}

}  // namespace

SerialDriver::SerialDriver(platform::Machine& machine, runtime::Runtime& runtime,
                           LibraryState& state)
    : machine_(machine), runtime_(runtime), state_(state) {
  SetDefaultPortTable();
}

void SerialDriver::SetDefaultPortTable() {
  for (int port = 1; port <= kPortCount; ++port) {
    const platform::ComPort& d =
        port <= 8 ? platform::kComPorts[size_t((port - 1) % 4)] : kHighPortDefault;
    state_.port_table[size_t(port)] = {d.base, d.irq, 0};
  }
}

void SerialDriver::ApplyPs2Table() {
  for (int i = 0; i < 6; ++i) {
    state_.port_table[size_t(kFirstPs2AddressPort + i)].base_address = kPs2Addresses[i];
  }
  for (int port = 2; port <= kPortCount; ++port)
    state_.port_table[size_t(port)].irq = kPs2Line;
}

bool SerialDriver::SystemIsPs2() {
  platform::Registers regs;
  regs.SetAh(kGetConfiguration);
  machine_.Int(0x15, regs);
  if (regs.carry || regs.Ah() != 0) return false;  // a BIOS older than the service
  const uint32_t table = platform::FarPtr{regs.es, regs.bx}.Linear();
  const platform::Memory& memory = machine_.memory();
  return IsPs2Model(memory.Read8(table + kModelOffset), memory.Read8(table + kSubmodelOffset));
}

void SerialDriver::Initialise() {
  if (state_.initialised) return;
  state_.initialised = true;
  runtime_.OnExit([this] { DriverShutdown(); });
  if (SystemIsPs2()) ApplyPs2Table();
  // Where the BIOS found a port, its address wins; the lines stay as they are.
  for (int port = 1; port <= 4; ++port) {
    const uint16_t bios_address =
        machine_.memory().Read16(platform::bda::kSerialPorts + 2 * uint32_t(port - 1));
    if (bios_address != 0) state_.port_table[size_t(port)].base_address = bios_address;
  }
}

void SerialDriver::CommUsePs2Ports() {
  Initialise();
  ApplyPs2Table();
}

void SerialDriver::CommSetAddress(int port, int base_address, int irq, int& error) {
  Initialise();
  // No block is claimed here: the address may be the only place a UART answers, so the
  // probe waits for the first operation that uses the port.
  if (port < 1 || port > kPortCount) {
    error = comm_error::kBadPort;
    return;
  }
  // Lines are unsigned 16-bit: a negative one lies above 15 as well.
  if (irq < 0 || irq >= kIrqLineCount) {
    error = comm_error::kBadIrq;
    return;
  }
  PortTableEntry& entry = state_.port_table[size_t(port)];
  entry.base_address = uint16_t(base_address);
  entry.irq = uint16_t(irq);
  error = comm_error::kNone;
}

ChannelBlock& SerialDriver::Block(int number) {
  return state_.blocks[size_t(number - 1)];
}

int SerialDriver::BlockNumber(const ChannelBlock& block) const {
  return int(&block - state_.blocks.data()) + 1;
}

ChannelBlock* SerialDriver::LookUpPort(int port, int& error) {
  Initialise();
  if (port < 1 || port > kPortCount) {
    error = comm_error::kBadPort;
    return nullptr;
  }
  PortTableEntry& entry = state_.port_table[size_t(port)];
  if (entry.block != 0) {
    error = comm_error::kNone;
    return &Block(entry.block);
  }
  int free_block = 0;
  for (int number = 1; number <= 2 && free_block == 0; ++number) {
    if (Block(number).port == 0) free_block = number;
  }
  if (free_block == 0) {
    error = comm_error::kNoBlock;
    return nullptr;
  }
  if (machine_.In(uint16_t(entry.base_address + uart::kLineStatus)) & uart::kNoUartHere) {
    error = comm_error::kNoUart;
    return nullptr;
  }
  ChannelBlock& block = Block(free_block);
  block.port = port;
  entry.block = free_block;
  error = comm_error::kNone;
  return &block;
}

ChannelBlock* SerialDriver::LookUpOpenPort(int port, int& error) {
  ChannelBlock* block = LookUpPort(port, error);
  if (block && !block->port_record.open) {
    error = comm_error::kNotOpen;
    return nullptr;
  }
  return block;
}

}  // namespace electa::lowlevel
