#include "host/failure_text.h"

namespace kelvor {

std::string FailureText(const IoStatus& status, std::string_view path_if_none,
                        std::string_view what) {
  std::string text = status.shown_path();
  if (text.empty()) text = ShownPath(path_if_none);
  text += ": ";
  if (!what.empty()) {
    text += what;
    text += ": ";
  }
  text += status.reason();
  return text;
}

}  // namespace kelvor
