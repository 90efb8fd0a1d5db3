#include "host/failure_text.h"

#include "host/file_names.h"

namespace kelvor {

std::string FailureText(const IoStatus& status, std::string_view path_if_none,
                        std::string_view what) {
  std::string text = status.shown_path();
  if (text.empty() && !path_if_none.empty()) {
    // A failure the caller made up names the file the program opened
    // from its working directory, by the same rules.
    text = ShownPath(
        AbsoluteHostPath(ResolveDosName(std::string(path_if_none), ".", "/")));
  }
  text += ": ";
  if (!what.empty()) {
    text += what;
    text += ": ";
  }
  text += status.reason();
  return text;
}

std::string StandardOutputLost(bool closed, int error) {
  const std::string what = "standard output could not be written: ";
  return what + (closed ? std::string("it is closed")
                        : IoStatus::Error(error).reason());
}

}  // namespace kelvor
