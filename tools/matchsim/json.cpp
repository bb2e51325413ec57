/*
 * Formats a number itself and hands RapidJSON the raw text, which goes out unquoted.
 */
#include "json.h"

#include "perception.h"

namespace matchsim {

void PutNumber(JsonWriter* w, double value, int decimals) {
  const std::string text = FormatNumber(value, decimals);
  w->RawValue(text.data(), text.size(), rapidjson::kNumberType);
}

}  // namespace matchsim
