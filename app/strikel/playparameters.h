// The named numbers of a behaviour's play, which an init script may change:
// a constant table (name, default, range, unit, meaning) that the behaviour
// declares once, and the values in force, read by index on every turn.
//
// A behaviour offers its numbers to scripts in three steps (KickNRun does):
//   1. an enumeration of its numbers and, in its source, a table of
//      PlayParameter rows in the same order;
//   2. a member `PlayParameters mPlay{kTable}` with an accessor
//      `PlayParameters& GetPlay()`, and mPlay.Float(KP_...) where the play
//      used a literal;
//   3. in its class object's DefineClass:
//        AddScriptFunction("set_play", PlayParameters::kSignature, ScriptSetPlay<KickNRun>);
// after which a script says  node('/sys/Behavior').set_play 'name', value.
#ifndef STRIKEL_PLAYPARAMETERS_H_
#define STRIKEL_PLAYPARAMETERS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kelvane/class.h"

/// One row of a play's table. The rows live in a static array for the
/// lifetime of the program.
struct PlayParameter {
  /// How the play computes with the number, so that a value from a script
  /// acts exactly as the same literal written in the code would.
  enum Kind {
    kFloat,    // in float arithmetic: taken as a float literal
    kDouble,   // compared or summed in double: taken as a double literal
    kInteger,  // a whole number (a uniform number, say)
  };

  const char* name;  // as scripts write it: lower case, words joined by '_'
  double value;      // the default: the built-in play's literal
  double min;        // the range a script may set, bounds included
  double max;
  Kind kind;
  const char* unit;     // "m", "degrees", "m per message", "" for none
  const char* meaning;  // one line for users
};

/// The values of one behaviour's numbers, starting at the table's defaults.
class PlayParameters {
 public:
  /// The signature of a `set_play NAME, VALUE` script function: the value
  /// is checked by Set, so that the error names the number.
  static constexpr const char* kSignature = "sv";

  /// `table` must stay valid for the lifetime of this object.
  PlayParameters(const PlayParameter* table, size_t count);
  template <size_t N>
  explicit PlayParameters(const PlayParameter (&table)[N]) : PlayParameters(table, N) {}

  /// Sets the number `name` to `value`, a number as a script passed it.
  /// False, changing nothing, with the reason in `*why` (which names the
  /// number) for an unknown name, a value that is no number, a value
  /// outside the row's range (NaN included) and, for a kInteger row, a
  /// number that is not whole.
  bool Set(std::string_view name, const kelvane::Class::ScriptValue& value, std::string* why);

  /// The value in force of row `index`, as the play computes with it.
  /// Float of a kFloat row is the value itself; of the others a conversion.
  float Float(size_t index) const { return static_cast<float>(mValues[index]); }
  double Double(size_t index) const { return mValues[index]; }
  int Integer(size_t index) const { return static_cast<int>(mValues[index]); }

  size_t size() const { return mCount; }
  const PlayParameter& row(size_t index) const { return mTable[index]; }
  /// The row named `name`, or nullptr.
  const PlayParameter* Find(std::string_view name) const;

 private:
  const PlayParameter* mTable;
  size_t mCount;
  std::vector<double> mValues;
};

/// The handler of a behaviour's `set_play NAME, VALUE` script function, for
/// a node class `T` with `PlayParameters& GetPlay()`. A node of a class
/// derived from T sets T's numbers, unless its own class object declares a
/// `set_play` of its own.
template <typename T>
bool ScriptSetPlay(kelvane::Object& node, const kelvane::Class::TScriptValues& args, std::string* why) {
  T* behaviour = dynamic_cast<T*>(&node);
  if (behaviour == nullptr) {
    *why = "the node has no play numbers";
    return false;
  }
  return behaviour->GetPlay().Set(args[0].text, args[1], why);
}

#endif  // STRIKEL_PLAYPARAMETERS_H_
