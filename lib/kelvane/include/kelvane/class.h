// Class objects: one per creatable class, registered with the core, through
// which the framework makes instances by class name. A class object may also
// declare script functions: operations that an init script calls on a node
// of its class by name (ScriptServer's `call` and `node`).
#ifndef KELVANE_CLASS_H_
#define KELVANE_CLASS_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kelvane/leaf.h"

namespace kelvane {

class Class : public Leaf {
 public:
  using TStringList = std::vector<std::string>;

  /// One argument of a script function as the script passed it. Only the
  /// member that `kind` names holds a value.
  struct ScriptValue {
    enum Kind { kNil, kInteger, kFloat, kBool, kString, kOther };
    Kind kind = kNil;
    long long integer = 0;
    double number = 0;
    bool flag = false;
    std::string text;

    /// The value of a kInteger or kFloat as a double (0 for other kinds).
    double Number() const { return kind == kInteger ? static_cast<double>(integer) : number; }
    /// The float that the number would be as a float literal in C++ source:
    /// the nearest float to the number rounded to 15 significant digits. For
    /// a script literal of up to 15 significant digits that is the nearest
    /// float to what the script's author wrote. A plain double-to-float
    /// conversion is not: Ruby's reading of a literal may be a unit in the
    /// last place off (0.1 reads as 0.09999999999999998), and rounding the
    /// double to a float rounds a second time. Infinite beyond the range of
    /// float, 0 below its smallest subnormal; NaN stays NaN.
    float ToFloat() const;
    /// The double that the number would be as a double literal in C++
    /// source: the nearest double to the number rounded to 15 significant
    /// digits (so 0.2 for Ruby's 0.20000000000000004, where a script wrote
    /// 0.2). Infinite and NaN stay as they are, and so do numbers whose 15
    /// digits fall outside the range of double.
    double ToDouble() const;
  };
  using TScriptValues = std::vector<ScriptValue>;

  /// Handler of a script function. `node` is the node the script called it
  /// on, an instance of the declaring class or of a class derived from it;
  /// `args` have been checked against the declared signature. Returns false,
  /// with the reason in `*why`, when it refuses the values; it must then have
  /// changed nothing.
  using TScriptFunction = bool (*)(Object& node, const TScriptValues& args, std::string* why);

  /// `name` is the class name; it is also the class object's node name.
  explicit Class(const std::string& name);
  ~Class() override;

  /// A new instance, owned by the caller from then on; nullptr for a class
  /// that cannot be instantiated (the default).
  virtual Object* CreateInstance() const;
  /// Adds the base-class names with AddBaseClass and declares the script
  /// functions with AddScriptFunction. Each class object's constructor calls
  /// its own override once.
  virtual void DefineClass();

  void AddBaseClass(const std::string& name) { mBaseClasses.push_back(name); }
  const TStringList& GetBaseClasses() const { return mBaseClasses; }
  /// The bundle the class was registered from ("" for the program itself).
  const std::string& GetBundle() const { return mBundle; }
  void SetBundle(const std::string& bundle) { mBundle = bundle; }
  /// True for the own name and, through the core's registry, for every base
  /// class reachable from the list. Unregistered bases end the search there.
  bool Supports(const std::string& name) const;

  /// Declares the script function `name`. `signature` has one letter per
  /// argument: 'i' an integer within the range of int, 'f' a number (an
  /// integer is taken as one), 'b' true or false, 's' a string, 'v' any
  /// value (the handler checks it, for an error that names what the value
  /// is for). Declaring a name again replaces the earlier declaration.
  void AddScriptFunction(const std::string& name, const std::string& signature, TScriptFunction handler);
  /// Calls the script function `name` on `node`, which must be an instance of
  /// this class. The function is looked for in this class object, then in
  /// the registered class objects of its base classes. False, with the reason
  /// in `*why` and nothing called, when no class declares it or the arguments
  /// do not match its signature in number or type; false with the handler's
  /// reason when the handler refuses them. Never throws.
  bool CallScriptFunction(Object& node, const std::string& name, const TScriptValues& args,
                          std::string* why) const;

 private:
  struct ScriptFunction {
    std::string signature;
    TScriptFunction handler;
  };

  /// Calls `visit` on this class object and on every registered class object
  /// reachable through the base-class lists, each once, until it returns
  /// true; true if it did.
  bool VisitClasses(const std::function<bool(const Class&)>& visit) const;

  TStringList mBaseClasses;
  std::string mBundle;
  std::map<std::string, ScriptFunction, std::less<>> mScriptFunctions;
};

}  // namespace kelvane

#endif  // KELVANE_CLASS_H_
