// JSON as the simulator and the league write it: RapidJSON's writer, with
// the simulator's numbers in its own fixed form.
#ifndef MATCHSIM_JSON_H_
#define MATCHSIM_JSON_H_

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>

namespace matchsim {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

/// Writes `text` as a JSON string, any bytes: quotes, backslashes and
/// control characters escaped, the rest as it is.
inline void PutString(JsonWriter* w, std::string_view text) {
  w->String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

/// Writes `value` as FormatNumber(value, decimals) does (perception.h):
/// fixed, at most `decimals` decimals, no trailing zeros ("105", "0.111",
/// "-2.5"). Replays and results keep the digits they have always had, which
/// RapidJSON's own Double would change ("105.0", or every digit of a float
/// widened to double).
void PutNumber(JsonWriter* w, double value, int decimals);

/// The text that `buffer` holds.
inline std::string JsonText(const rapidjson::StringBuffer& buffer) {
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace matchsim

#endif  // MATCHSIM_JSON_H_
