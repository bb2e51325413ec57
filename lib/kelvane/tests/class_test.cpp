// Script functions declared by class objects: lookup by name, checks of
// count and type, handlers that refuse, and the number-to-float rule.
#include "kelvane/class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"
#include "kelvane/logserver.h"
#include "test_classes.h"

namespace kelvane {
namespace {

using testing_classes::Class_SubTuned;
using testing_classes::Class_Tuned;
using testing_classes::Tuned;
using V = Class::ScriptValue;

V Int(long long i) {
  V v;
  v.kind = V::kInteger;
  v.integer = i;
  return v;
}

V Num(double d) {
  V v;
  v.kind = V::kFloat;
  v.number = d;
  return v;
}

V Bool(bool b) {
  V v;
  v.kind = V::kBool;
  v.flag = b;
  return v;
}

V Str(const std::string& s) {
  V v;
  v.kind = V::kString;
  v.text = s;
  return v;
}

V Kind(V::Kind kind) {
  V v;
  v.kind = kind;
  return v;
}

class ScriptFunctionTest : public ::testing::Test {
 protected:
  ScriptFunctionTest() : mRoot(".vornhal_test"), mCore(mRoot.GetCore()) {
    mCore->GetLogServer()->RemoveAllStreams();
    mCore->RegisterClassObject(new Class_Tuned, "");
  }

  boost::shared_ptr<Tuned> Make(const std::string& className, const std::string& path) {
    return boost::dynamic_pointer_cast<Tuned>(mCore->CreateAt(className, path));
  }

  // Calls `name` on a fresh node of `className`; the reason of a failure in
  // *why, the node in *node.
  bool Call(const std::string& className, const std::string& name, const Class::TScriptValues& args,
            std::string* why, boost::shared_ptr<Tuned>* node) {
    *node = Make(className, "/n" + std::to_string(mNext++));
    if (!*node) {
      ADD_FAILURE() << "cannot make a " << className;
      return false;
    }
    return (*node)->GetClass()->CallScriptFunction(**node, name, args, why);
  }

  Kelvane mRoot;
  boost::shared_ptr<Core> mCore;
  int mNext = 0;
};

TEST_F(ScriptFunctionTest, CallsAreCheckedBeforeTheHandlerRuns) {
  struct Case {
    const char* name;
    Class::TScriptValues args;
    const char* why;  // empty: the call succeeds
  };
  const long long beyondInt = 1LL << 32;
  const Case cases[] = {
      {"set", {Int(3), Num(2.5), Bool(true), Str("x")}, ""},
      {"set", {Int(3), Int(2), Bool(false), Str("")}, ""},  // an integer is a number
      {"touch", {}, ""},
      {"sett", {Int(3), Num(2.5), Bool(true), Str("x")}, "Tuned has no function 'sett'"},
      {"", {}, "Tuned has no function ''"},
      {"set", {Int(3), Num(2.5), Bool(true)}, "wrong number of arguments (given 3, expected 4)"},
      {"set",
       {Int(3), Num(2.5), Bool(true), Str("x"), Str("y")},
       "wrong number of arguments (given 5, expected 4)"},
      {"touch", {Int(1)}, "wrong number of arguments (given 1, expected 0)"},
      {"set", {Num(3), Num(2.5), Bool(true), Str("x")}, "argument 1 must be an integer, not a float"},
      {"set", {Str("3"), Num(2.5), Bool(true), Str("x")}, "argument 1 must be an integer, not a string"},
      {"set",
       {Int(beyondInt), Num(2.5), Bool(true), Str("x")},
       "argument 1 must be an integer within the range of int, not 4294967296"},
      {"set", {Int(3), Str("2.5"), Bool(true), Str("x")}, "argument 2 must be a number, not a string"},
      {"set", {Int(3), Num(2.5), Kind(V::kNil), Str("x")}, "argument 3 must be true or false, not nil"},
      {"set", {Int(3), Num(2.5), Int(1), Str("x")}, "argument 3 must be true or false, not an integer"},
      {"set",
       {Int(3), Num(2.5), Bool(true), Kind(V::kOther)},
       "argument 4 must be a string, not another object"},
      {"any", {Str("x")}, ""},  // 'v' takes whatever comes, for the handler to check
      {"any", {Kind(V::kNil)}, ""},
      {"count", {Int(-1)}, "count -1 is below 0"},
      {"explode", {}, "failed: exploded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    std::string why;
    boost::shared_ptr<Tuned> node;
    const bool ok = Call("Tuned", c.name, c.args, &why, &node);
    ASSERT_TRUE(node);
    EXPECT_EQ(ok, c.why[0] == '\0');
    EXPECT_EQ(why, c.why);
    // A refused call leaves the node as it was.
    EXPECT_EQ(node->mCalls, ok ? 1 : 0);
  }
}

TEST_F(ScriptFunctionTest, HandlerReceivesTheCheckedValues) {
  std::string why;
  boost::shared_ptr<Tuned> node;
  ASSERT_TRUE(Call("Tuned", "set", {Int(-7), Int(4), Bool(true), Str("keeper")}, &why, &node)) << why;
  EXPECT_EQ(node->mCount, -7);
  EXPECT_EQ(node->mScale, 4.0);
  EXPECT_TRUE(node->mOn);
  EXPECT_EQ(node->mLabel, "keeper");
}

TEST_F(ScriptFunctionTest, FunctionsOfRegisteredBaseClassesAreFound) {
  mCore->RegisterClassObject(new Class_SubTuned, "");
  std::string why;
  boost::shared_ptr<Tuned> node;
  ASSERT_TRUE(Call("SubTuned", "set", {Int(1), Num(0.5), Bool(false), Str("sub")}, &why, &node)) << why;
  EXPECT_EQ(node->mLabel, "sub");
  // The derived class's own declaration hides the base's.
  ASSERT_TRUE(Call("SubTuned", "count", {Int(-1)}, &why, &node)) << why;
  EXPECT_EQ(node->mCount, 99);
  EXPECT_FALSE(Call("SubTuned", "nope", {}, &why, &node));
  EXPECT_EQ(why, "SubTuned has no function 'nope'");
}

TEST(ScriptFunctionLookup, AnUnregisteredBaseEndsTheSearch) {
  Kelvane root(".vornhal_test");
  root.GetCore()->GetLogServer()->RemoveAllStreams();
  root.GetCore()->RegisterClassObject(new Class_SubTuned, "");
  boost::shared_ptr<Leaf> node = root.GetCore()->CreateAt("SubTuned", "/s");
  ASSERT_TRUE(node);
  std::string why;
  EXPECT_FALSE(node->GetClass()->CallScriptFunction(*node, "touch", {}, &why));
  EXPECT_EQ(why, "SubTuned has no function 'touch'");
}

TEST(ScriptValue, ToFloatIsTheFloatALiteralWouldBe) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    V value;
    float expected;
  };
  const Case cases[] = {
      {Num(0.1), 0.1f},
      {Num(-50.5), -50.5f},
      {Num(7.32), 7.32f},
      {Int(3), 3.0f},
      {Int(-16), -16.0f},
      // Near a midpoint between two floats, where rounding the double once
      // more lands on the other float.
      {Num(8.38166093826294), 8.38166093826294f},
      {Num(-4.15963339805603), -4.15963339805603f},
      // What Ruby reads for 0.1 and 0.3: a unit in the last place off.
      {Num(0.09999999999999998), 0.1f},
      {Num(0.30000000000000004), 0.3f},
      {Num(1e39), inf},
      {Num(-1e39), -inf},
      {Num(1e-50), 0.0f},
      {Num(1e-40), 1e-40f},  // subnormal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.Number());
    EXPECT_EQ(c.value.ToFloat(), c.expected);
  }
  // The rows near a midpoint are those where the plain conversion differs.
  EXPECT_NE(static_cast<float>(8.38166093826294), 8.38166093826294f);
  EXPECT_TRUE(std::isnan(Num(std::nan("")).ToFloat()));
  EXPECT_EQ(Num(-inf).ToFloat(), -inf);
}

TEST(ScriptValue, ToDoubleIsTheDoubleALiteralWouldBe) {
  const double inf = std::numeric_limits<double>::infinity();
  const double max = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    V value;
    double expected;
  };
  const Case cases[] = {
      {Num(0.2), 0.2},
      {Int(-16), -16.0},
      // What Ruby reads for 0.1, 0.2 and 0.3: a unit in the last place off.
      {Num(0.09999999999999998), 0.1},
      {Num(0.20000000000000004), 0.2},
      {Num(0.30000000000000004), 0.3},
      {Num(-inf), -inf},
      // Fifteen digits of these lie beyond the range: they stay themselves.
      {Num(max), max},
      {Num(tiny), tiny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.Number());
    EXPECT_EQ(c.value.ToDouble(), c.expected);
  }
  EXPECT_TRUE(std::isnan(Num(std::nan("")).ToDouble()));
}

}  // namespace
}  // namespace kelvane
