/*
 * Lets several UART ports share one stream, with owner_ deciding whose calls reach it. While it is
 * null no port receives; the first PutByte() or SetLineSettings() claims the stream for good, and
 * from then on input, line settings, modem outputs and flushing belong to that port.
 */
#include "host/line/shared_line.h"

namespace electa::host {

class SharedLine::Port : public platform::LineSide {
 public:
  explicit Port(SharedLine& shared) : shared_(shared) { set_changes(shared.stream_.changes()); }

  bool TakeByte(uint8_t& byte) override {
    return shared_.owner_ == this && shared_.stream_.TakeByte(byte);
  }
  bool PutByte(uint8_t byte) override {
    Claim();
    // Not tested against the owner: bytes sent by the other ports still go out on the stream.
    return shared_.stream_.PutByte(byte);
  }
  platform::ModemInputs Inputs() override { return shared_.stream_.Inputs(); }
  void SetOutputs(bool dtr, bool rts) override {
    if (!shared_.owner_ || shared_.owner_ == this) shared_.stream_.SetOutputs(dtr, rts);
  }
  void SetLineSettings(const platform::LineSettings& settings) override {
    Claim();
    if (shared_.owner_ == this) shared_.stream_.SetLineSettings(settings);
  }
  void Flush() override {
    if (Flusher()) shared_.stream_.Flush();
  }
  void FlushOutput() override {
    if (Flusher()) shared_.stream_.FlushOutput();
  }

 private:
  // Once per tick is enough, not once per port.
  bool Flusher() const {
    // Before a claim the first port added does the flushing, so the stream is served even while
    // nobody owns it.
    return this == (shared_.owner_ ? shared_.owner_ : shared_.ports_.front().get());
  }
  void Claim() {
    if (shared_.owner_) return;
    shared_.owner_ = this;
    NoteChange();  // the owner may now take what waited in the stream
    for (auto& port : shared_.ports_) {
      if (port.get() != this) port->set_may_receive(false);
    }
  }

  SharedLine& shared_;
};

SharedLine::SharedLine(platform::LineSide& stream) : stream_(stream) {}
SharedLine::~SharedLine() = default;

platform::LineSide* SharedLine::AddPort() {
  ports_.push_back(std::make_unique<Port>(*this));
  return ports_.back().get();
}

}  // namespace electa::host
