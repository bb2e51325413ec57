/*
 * Turns a script's request to change a play number into a stored value or a reason for refusal.
 * The table supplies names, defaults and limits; the values in force sit in a parallel vector, so
 * a row's position indexes both. A request is looked up by name, converted the way its row
 * computes, checked against the range and only then stored.
 */
#include "playparameters.h"

#include <cmath>
#include <sstream>

namespace {

using Value = kelvane::Class::ScriptValue;

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::kNil:
      return "nil";
    case Value::kBool:
      return "true or false";
    case Value::kString:
      return "a string";
    default:
      return "another object";
  }
}

}  // namespace

PlayParameters::PlayParameters(const PlayParameter* table, size_t count)
    : mTable(table), mCount(count), mValues(count) {
  for (size_t i = 0; i < count; ++i) {
    mValues[i] = table[i].value;
  }
}

const PlayParameter* PlayParameters::Find(std::string_view name) const {
  for (size_t i = 0; i < mCount; ++i) {
    if (name == mTable[i].name) return &mTable[i];
  }
  return nullptr;
}

bool PlayParameters::Set(std::string_view name, const Value& value, std::string* why) {
  const PlayParameter* row = Find(name);
  if (row == nullptr) {
    *why = "no play number is named '" + std::string(name) + "'";
    return false;
  }
  if (value.kind != Value::kInteger && value.kind != Value::kFloat) {
    *why = std::string(name) + " must be a number, not " + KindName(value.kind);
    return false;
  }
  // The number as the play's literal would be, printed as the play uses it.
  double number = 0;
  double min = row->min;
  double max = row->max;
  std::ostringstream text;
  text << name << " ";
  switch (row->kind) {
    case PlayParameter::kFloat: {
      const float f = value.ToFloat();
      number = f;
      text << f;
      // A bound such as 0.8 is no float: compare with the floats the bounds
      // would be as literals, so writing a bound itself is accepted.
      min = static_cast<float>(min);
      // As a float 0.8 is about 0.800000012, so against the double 0.8 a script setting kick_reach
      // to its own upper bound would be refused.
      max = static_cast<float>(max);
      break;
    }
    case PlayParameter::kDouble:
      number = value.ToDouble();
      text << number;
      break;
    case PlayParameter::kInteger:
      number = value.Number();
      text << number;
      // NaN differs from its own floor; the finite test leaves it to the range check, whose
      // message gives the limits.
      if (std::isfinite(number) && number != std::floor(number)) {
        *why = text.str() + " is not a whole number";
        return false;
      }
      break;
  }
  // NaN fails both comparisons, so only the negated form refuses it.
  if (!(number >= min && number <= max)) {
    text << " is not within " << row->min << " to " << row->max;
    *why = text.str();
    return false;
  }
  mValues[static_cast<size_t>(row - mTable)] = number;
  return true;
}
