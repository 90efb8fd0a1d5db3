// Turns the bytes a terminal or a pipe delivers into the codes ReadKey
// returns: characters as their code page 437 byte, keys without a character
// as 0 followed by the PC scan code. A plain state machine over bytes, with
// explicit events for "no byte came in time" and "the input ended", so that
// every case is testable from a table.
#ifndef KELVOR_CONSOLE_KEY_DECODER_H_
#define KELVOR_CONSOLE_KEY_DECODER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class KeyDecoder {
 public:
  void Feed(uint8_t byte);
  void Feed(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) Feed(static_cast<uint8_t>(bytes[i]));
  }
  // No further byte came within the terminal's wait after a partial
  // sequence: a lone ESC is the Esc key.
  void Timeout();
  // The input ended: a partial sequence is settled as Timeout settles it.
  void End() { Timeout(); }

  // True while a sequence is begun but not settled.
  bool Pending() const { return state_ != State::kGround; }
  bool HasCode() const { return next_ < codes_.size(); }
  // The oldest decoded code; call only while HasCode().
  int NextCode();

 private:
  enum class State { kGround, kEsc, kEscO, kCsi, kUtf8 };

  void Emit(int code) { codes_.push_back(code); }
  void EmitKey(int scan) {
    Emit(0);
    Emit(scan);
  }
  void FinishCsi(uint8_t final_byte);
  void FinishUtf8();
  void FlushUtf8Raw();

  State state_ = State::kGround;
  std::string params_;  // parameter and intermediate bytes of a CSI
  bool params_overflow_ = false;
  uint8_t utf8_[4] = {};
  int utf8_have_ = 0;
  int utf8_need_ = 0;
  std::vector<int> codes_;
  size_t next_ = 0;
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_KEY_DECODER_H_
