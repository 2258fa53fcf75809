/*
 * Runs the EditorConfig library once for a file name and turns the outcome into either name and
 * value pairs or one line of error text.
 */
#include "platform/editorconfig_library.h"

#include <memory>

#include <editorconfig/editorconfig.h>

namespace tavlo {

ConfigFound EditorConfigOf(const std::string& fullName) {
  ConfigFound found;
  // The deleter destroys the handle on every later return, the one after a failed parse included.
  const std::unique_ptr<void, void (*)(void*)> handle(editorconfig_handle_init(), [](void* h) {
    editorconfig_handle_destroy(static_cast<editorconfig_handle>(h));
  });
  if (!handle) return found;
  const auto h = static_cast<editorconfig_handle>(handle.get());
  const int status = editorconfig_parse(fullName.c_str(), h);
  if (status != 0) {
    const char* file = editorconfig_handle_get_err_file(h);
    found.broken = file != nullptr ? file : ".editorconfig";
    // A positive status is the number of the line that failed to parse, so 3 appends ":3"; a
    // negative one is an error code.
    if (status > 0) {
      found.broken += ':';
      found.broken += std::to_string(status);
      found.broken += ": not a line of an .editorconfig file";
    } else {
      const char* why = editorconfig_get_error_msg(status);
      found.broken += std::string(": ") + (why != nullptr ? why : "cannot be read");
    }
    return found;
  }
  const int count = editorconfig_handle_get_name_value_count(h);
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    editorconfig_handle_get_name_value(h, i, &name, &value);
    // Both pointers start null, so a pair the call leaves unset is skipped.
    if (name != nullptr && value != nullptr) found.values.emplace_back(name, value);
  }
  return found;
}

}  // namespace tavlo
