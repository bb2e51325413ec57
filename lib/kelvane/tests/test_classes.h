// Node classes for the framework's tests.
#ifndef KELVANE_TESTS_TEST_CLASSES_H_
#define KELVANE_TESTS_TEST_CLASSES_H_

#include <stdexcept>
#include <string>

#include "kelvane/class.h"
#include "kelvane/core.h"
#include "kelvane/leaf.h"

namespace kelvane {
namespace testing_classes {

// Records what the framework does to it.
class Probe : public Leaf {
 public:
  bool ConstructInternal() override {
    mConstructed = true;
    return true;
  }
  void OnLink() override {
    ++mLinked;
    mEvents += "link ";
  }
  void OnUnlink() override {
    ++mUnlinked;
    mEvents += "unlink ";
  }
  void UpdateCachedInternal() override { ++mUpdated; }

  bool mConstructed = false;
  int mLinked = 0;
  int mUnlinked = 0;
  int mUpdated = 0;
  std::string mEvents;
};

class SubProbe : public Probe {};

class Class_Probe : public Class {
 public:
  Class_Probe() : Class("Probe") { DefineClass(); }
  ~Class_Probe() override {
    if (mDestroyed != nullptr) ++*mDestroyed;
  }
  Object* CreateInstance() const override { return new Probe; }
  void DefineClass() override { AddBaseClass("Leaf"); }
  int* mDestroyed = nullptr;
};

class Class_SubProbe : public Class {
 public:
  Class_SubProbe() : Class("SubProbe") { DefineClass(); }
  Object* CreateInstance() const override { return new SubProbe; }
  void DefineClass() override { AddBaseClass("Probe"); }
};

// A class whose instances cannot be made.
class Class_Abstract : public Class {
 public:
  Class_Abstract() : Class("Abstract") {}
};

class Rejecting : public Leaf {
 public:
  bool ConstructInternal() override { return false; }
};

class Class_Rejecting : public Class {
 public:
  Class_Rejecting() : Class("Rejecting") {}
  Object* CreateInstance() const override { return new Rejecting; }
};

// Nodes that throw, as a faulty node class might: from ConstructInternal or
// from OnLink.
class Throwing : public Leaf {
 public:
  explicit Throwing(bool inLink) : mInLink(inLink) {}
  bool ConstructInternal() override {
    if (!mInLink) throw std::runtime_error("thrown");
    return true;
  }
  void OnLink() override {
    if (mInLink) throw std::runtime_error("thrown in OnLink");
  }

 private:
  bool mInLink;
};

class Class_Throwing : public Class {
 public:
  Class_Throwing(const std::string& name, bool inLink) : Class(name), mInLink(inLink) {}
  Object* CreateInstance() const override { return new Throwing(mInLink); }

 private:
  bool mInLink;
};

class Folder : public Node {};

class Class_Folder : public Class {
 public:
  Class_Folder() : Class("Folder") {}
  Object* CreateInstance() const override { return new Folder; }
};

// A class object with a given name and one base-class name.
class Class_Named : public Class {
 public:
  Class_Named(const std::string& name, const std::string& base) : Class(name) { AddBaseClass(base); }
};

// Finds a sibling Peer when linked and holds it, and the sibling holds this
// one back: two nodes that keep each other alive until they are unlinked.
class Peer : public Leaf {
 public:
  void OnLink() override {
    for (const boost::shared_ptr<Leaf>& sibling : *GetParent()) {
      boost::shared_ptr<Peer> other = boost::dynamic_pointer_cast<Peer>(sibling);
      if (other && other.get() != this) {
        mPeer = other;
        other->mPeer = boost::static_pointer_cast<Peer>(shared_from_this());
      }
    }
  }
  void OnUnlink() override {
    mPeer.reset();
    if (mUnlinks != nullptr) ++*mUnlinks;
  }

  boost::shared_ptr<Peer> mPeer;
  int* mUnlinks = nullptr;
};

class Class_Peer : public Class {
 public:
  Class_Peer() : Class("Peer") {}
  Object* CreateInstance() const override { return new Peer; }
};

// A node whose class object declares script functions; they record what
// they were given.
class Tuned : public Leaf {
 public:
  int mCount = 0;
  double mScale = 0;
  float mScaleAsFloat = 0;
  bool mOn = false;
  std::string mLabel;
  int mCalls = 0;
};

class SubTuned : public Tuned {};

class Class_Tuned : public Class {
 public:
  Class_Tuned() : Class("Tuned") { DefineClass(); }
  Object* CreateInstance() const override { return new Tuned; }
  void DefineClass() override {
    // set(count, scale, on, label)
    AddScriptFunction("set", "ifbs", [](Object& node, const TScriptValues& args, std::string*) {
      Tuned& tuned = dynamic_cast<Tuned&>(node);
      tuned.mCount = static_cast<int>(args[0].integer);
      tuned.mScale = args[1].Number();
      tuned.mScaleAsFloat = args[1].ToFloat();
      tuned.mOn = args[2].flag;
      tuned.mLabel = args[3].text;
      ++tuned.mCalls;
      return true;
    });
    // count(n): refuses a negative n.
    AddScriptFunction("count", "i", [](Object& node, const TScriptValues& args, std::string* why) {
      if (args[0].integer < 0) {
        *why = "count " + std::to_string(args[0].integer) + " is below 0";
        return false;
      }
      Tuned& tuned = dynamic_cast<Tuned&>(node);
      tuned.mCount = static_cast<int>(args[0].integer);
      ++tuned.mCalls;
      return true;
    });
    AddScriptFunction("touch", "", [](Object& node, const TScriptValues&, std::string*) {
      ++dynamic_cast<Tuned&>(node).mCalls;
      return true;
    });
    // any(value): takes a value of any kind.
    AddScriptFunction("any", "v", [](Object& node, const TScriptValues&, std::string*) {
      ++dynamic_cast<Tuned&>(node).mCalls;
      return true;
    });
    AddScriptFunction("explode", "", [](Object&, const TScriptValues&, std::string*) -> bool {
      throw std::runtime_error("exploded");
    });
  }
};

// Declares a function of its own and inherits Tuned's through the registry.
class Class_SubTuned : public Class {
 public:
  Class_SubTuned() : Class("SubTuned") { DefineClass(); }
  Object* CreateInstance() const override { return new SubTuned; }
  void DefineClass() override {
    AddBaseClass("Tuned");
    // count(n) again, with another rule: the base's is hidden.
    AddScriptFunction("count", "i", [](Object& node, const TScriptValues& args, std::string*) {
      dynamic_cast<Tuned&>(node).mCount = 100 + static_cast<int>(args[0].integer);
      return true;
    });
  }
};

}  // namespace testing_classes
}  // namespace kelvane

#endif  // KELVANE_TESTS_TEST_CLASSES_H_
