#include "console/host_console.h"

namespace kelvor {
namespace {

// Placeholder until the terminal layer lands: nothing shown, no keys.
class NullHost : public HostConsole {
 public:
  Display* display() override { return nullptr; }
  KeySource* keys() override { return nullptr; }
};

}  // namespace

std::unique_ptr<HostConsole> OpenHostConsole(int, int) {
  return std::make_unique<NullHost>();
}

bool StopSignalled() { return false; }

}  // namespace kelvor
