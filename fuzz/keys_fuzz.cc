// Any byte stream, with "no byte came in time" at places the input picks,
// through the key decoder: it never emits more codes than it was fed bytes,
// every code is a byte, a key without a character is always a 0 and a scan
// code of the keyboard, and whatever came before, the decoder settles and
// reads the next key right.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/key_decoder.h"

namespace {

// The scan codes the decoder may give behind a 0.
bool KnownScan(int scan) {
  return (scan >= 59 && scan <= 68) ||  // F1-F10
         (scan >= 71 && scan <= 83 && scan != 74 && scan != 76 &&
          scan != 78) ||  // the cursor block
         // Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+Home, F11, F12
         scan == 115 ||
         scan == 116 || scan == 117 || scan == 119 || scan == 133 ||
         scan == 134;
}

void Drain(kelvor::KeyDecoder& d, std::vector<int>* out) {
  while (d.HasCode()) out->push_back(d.NextCode());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte: how often the terminal's wait runs out (0: never, as in
  // piped input) and how often the reader takes the codes decoded so far.
  const unsigned timeout_every = data[0] & 0x0F;
  const unsigned drain_every = (data[0] >> 4) + 1;
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;

  kelvor::KeyDecoder d;
  std::vector<int> codes;
  bool raw_nul = false;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == 0) raw_nul = true;
    d.Feed(bytes[i]);
    if (timeout_every != 0 && (i + 1) % timeout_every == 0) d.Timeout();
    if ((i + 1) % drain_every == 0) Drain(d, &codes);
  }
  d.End();
  Drain(d, &codes);
  if (d.Pending() || d.HasCode()) std::abort();

  if (codes.size() > n) std::abort();
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] < 0 || codes[i] > 255) std::abort();
    // A NUL byte typed is code 0 as it was on the PC, so the pairing holds
    // only for streams without one.
    if (!raw_nul && codes[i] == 0) {
      if (i + 1 >= codes.size() || !KnownScan(codes[i + 1])) std::abort();
      ++i;
    }
  }

  // Settled: the next key and the next character come through whole.
  d.Feed("\x1b[Aq", 4);
  d.End();
  std::vector<int> after;
  Drain(d, &after);
  if (after != std::vector<int>{0, 72, 'q'}) std::abort();
  return 0;
}
