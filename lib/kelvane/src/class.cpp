#include "kelvane/class.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <exception>

#include "kelvane/core.h"

namespace kelvane {

namespace {

// What a signature letter asks for, as error lines name it.
const char* Wanted(char letter) {
  switch (letter) {
    case 'i':
      return "an integer";
    case 'f':
      return "a number";
    case 'b':
      return "true or false";
    case 's':
      return "a string";
    case 'v':
      return "any value";
    default:
      return "nothing (the declaration is faulty)";
  }
}

const char* KindName(Class::ScriptValue::Kind kind) {
  switch (kind) {
    case Class::ScriptValue::kNil:
      return "nil";
    case Class::ScriptValue::kInteger:
      return "an integer";
    case Class::ScriptValue::kFloat:
      return "a float";
    case Class::ScriptValue::kBool:
      return "true or false";
    case Class::ScriptValue::kString:
      return "a string";
    case Class::ScriptValue::kOther:
      break;
  }
  return "another object";
}

// Empty if `value` is what `letter` asks for, otherwise why not.
std::string Mismatch(char letter, const Class::ScriptValue& value) {
  using V = Class::ScriptValue;
  bool fits = false;
  switch (letter) {
    case 'i':
      if (value.kind == V::kInteger && (value.integer < INT_MIN || value.integer > INT_MAX)) {
        return "must be an integer within the range of int, not " + std::to_string(value.integer);
      }
      fits = value.kind == V::kInteger;
      break;
    case 'f':
      fits = value.kind == V::kInteger || value.kind == V::kFloat;
      break;
    case 'b':
      fits = value.kind == V::kBool;
      break;
    case 's':
      fits = value.kind == V::kString;
      break;
    case 'v':
      fits = true;
      break;
    default:
      break;
  }
  if (fits) return std::string();
  return std::string("must be ") + Wanted(letter) + ", not " + KindName(value.kind);
}

}  // namespace

float Class::ScriptValue::ToFloat() const {
  const double value = Number();
  if (!std::isfinite(value)) return static_cast<float>(value);
  // Fifteen significant digits give back the literal the script's author
  // wrote (a double holds that many decimal digits, with room for an error
  // of a few units in its last place); reading that decimal as a float
  // rounds once, as the compiler does with a literal.
  char digits[32];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
  float result = 0;
  const std::from_chars_result read = std::from_chars(digits, written.ptr, result);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the range of float, or below its smallest subnormal.
    return std::fabs(value) > 1 ? std::copysign(HUGE_VALF, static_cast<float>(value))
                                : std::copysign(0.0f, static_cast<float>(value));
  }
  return result;
}

double Class::ScriptValue::ToDouble() const {
  const double value = Number();
  if (!std::isfinite(value)) return value;
  // As in ToFloat: the decimal the script's author wrote, read once.
  char digits[32];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
  double result = 0;
  const std::from_chars_result read = std::from_chars(digits, written.ptr, result);
  // Fifteen digits of the largest doubles round up beyond the range, and
  // those of the smallest subnormals read back as out of range: the number
  // itself is the nearest then.
  return read.ec == std::errc() ? result : value;
}

Class::Class(const std::string& name) : Leaf(name) {}

Class::~Class() = default;

Object* Class::CreateInstance() const { return nullptr; }

void Class::DefineClass() {}

bool Class::VisitClasses(const std::function<bool(const Class&)>& visit) const {
  boost::shared_ptr<Core> core = GetCore();

  // `seen` keeps a cycle in the base-class lists from looping.
  std::vector<const Class*> pending{this};
  std::vector<std::string> seen{GetName()};
  while (!pending.empty()) {
    const Class* cls = pending.back();
    pending.pop_back();
    if (visit(*cls)) return true;
    for (const std::string& base : cls->mBaseClasses) {
      if (!core || std::find(seen.begin(), seen.end(), base) != seen.end()) continue;
      seen.push_back(base);
      if (boost::shared_ptr<Class> baseClass = core->GetClass(base)) {
        // The registry keeps the class object alive while we look at it.
        pending.push_back(baseClass.get());
      }
    }
  }
  return false;
}

bool Class::Supports(const std::string& name) const {
  return VisitClasses([&name](const Class& cls) {
    return cls.GetName() == name ||
           std::find(cls.mBaseClasses.begin(), cls.mBaseClasses.end(), name) != cls.mBaseClasses.end();
  });
}

void Class::AddScriptFunction(const std::string& name, const std::string& signature,
                              TScriptFunction handler) {
  mScriptFunctions[name] = ScriptFunction{signature, handler};
}

bool Class::CallScriptFunction(Object& node, const std::string& name, const TScriptValues& args,
                               std::string* why) const {
  try {
    const ScriptFunction* function = nullptr;
    VisitClasses([&](const Class& cls) {
      const auto found = cls.mScriptFunctions.find(name);
      if (found == cls.mScriptFunctions.end()) return false;
      function = &found->second;
      return true;
    });
    if (function == nullptr || function->handler == nullptr) {
      *why = GetName() + " has no function '" + name + "'";
      return false;
    }
    const std::string& signature = function->signature;
    if (args.size() != signature.size()) {
      *why = "wrong number of arguments (given " + std::to_string(args.size()) + ", expected " +
             std::to_string(signature.size()) + ")";
      return false;
    }
    for (size_t k = 0; k < args.size(); ++k) {
      const std::string mismatch = Mismatch(signature[k], args[k]);
      if (!mismatch.empty()) {
        *why = "argument " + std::to_string(k + 1) + " " + mismatch;
        return false;
      }
    }
    return function->handler(node, args, why);
  } catch (const std::exception& e) {
    *why = std::string("failed: ") + e.what();
  } catch (...) {
    *why = "failed: unknown exception";
  }
  return false;
}

}  // namespace kelvane
