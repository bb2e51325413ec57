/*
 * Keeps one tree of named nodes and, in a folder of that tree, the classes that can create more of
 * them. A registered class becomes a child of mClasses; New finds it there by name, makes an
 * instance and binds it to this core, and Install links a node at a path. Construct has to run
 * first, because the other calls report through mLogServer and hang their nodes below mRoot. After
 * Destruct both tree pointers are null and lookups come back empty.
 */
#include "kelvane/core.h"

#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "kelvane/logserver.h"
#include "kelvane/scriptserver.h"

namespace kelvane {

namespace {

// Splits `path` at '/' into its segments, dropping empty ones and ".", and
// resolving ".." against the segments before it (".." at the top stays there).
std::vector<std::string> SplitPath(const std::string& path) {
  // "/a/./b//../c" gives "a", "c": the ".." removes "b", and the empty segments and "." add
  // nothing.
  std::vector<std::string> segments;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string_view seg(path.data() + pos, end - pos);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.emplace_back(seg);
    }
    pos = end + 1;
  }
  return segments;
}

}  // namespace

Core::Core() = default;

Core::~Core() { Destruct(); }

void Core::Construct() {
  // Needs a shared pointer that already owns this core, so this work cannot move into the
  // constructor.
  boost::shared_ptr<Core> self = shared_from_this();

  mLogServer = boost::shared_ptr<LogServer>(new LogServer);
  // Until a script routes the log, errors go to standard error so that a
  // failing start is never silent.
  mLogServer->AddStream(&std::cerr, LogServer::eError);

  // The empty name marks the top of the tree: GetFullPath relies on it to produce absolute paths.
  mRoot = boost::shared_ptr<Node>(new Node(""));
  mRoot->Construct(self, boost::shared_ptr<Class>());
  mClasses = boost::shared_ptr<Node>(new Node("classes"));
  mClasses->Construct(self, boost::shared_ptr<Class>());
  mClasses->SetParent(mRoot);

  mScriptServer = boost::shared_ptr<ScriptServer>(new ScriptServer(self));
}

void Core::Destruct() {
  // Unlinking comes before the resets so that OnUnlink handlers still find their parents. The log
  // server stays, so a registration refused afterwards can still be reported.
  if (mRoot) {
    mRoot->UnlinkChildren();
  }
  mClasses.reset();
  mRoot.reset();
}

bool Core::RegisterClassObject(Class* classObject, const std::string& bundle) {
  // Owned from here on, also when it is refused.
  boost::shared_ptr<Class> cls(classObject);
  if (!cls) return false;
  // Get splits paths at '/' and skips empty segments, so a class with such a name could not be
  // reached by path.
  if (!mClasses || cls->GetName().empty() || cls->GetName().find('/') != std::string::npos) {
    mLogServer->Error() << "ERROR: (Core) cannot register class '" << cls->GetName() << "'\n";
    return false;
  }
  if (mClasses->GetChild(cls->GetName())) {
    mLogServer->Error() << "ERROR: (Core) class '" << cls->GetName() << "' is registered already\n";
    return false;
  }
  // Bundle and core are set before linking, because SetParent calls OnLink.
  cls->SetBundle(bundle);
  cls->Construct(shared_from_this(), boost::shared_ptr<Class>());
  return cls->SetParent(mClasses);
}

boost::shared_ptr<Class> Core::GetClass(const std::string& className) const {
  if (!mClasses) return boost::shared_ptr<Class>();
  // Install can put any node below the classes folder; the cast turns one that is not a Class into
  // null.
  return boost::dynamic_pointer_cast<Class>(mClasses->GetChild(className));
}

boost::shared_ptr<Object> Core::New(const std::string& className) {
  boost::shared_ptr<Class> cls = GetClass(className);
  if (!cls) {
    mLogServer->Error() << "ERROR: (Core) cannot create '" << className << "': unknown class\n";
    return boost::shared_ptr<Object>();
  }
  // Node classes are outside code: an exception from their construction
  // is reported like any other failure and goes no further.
  std::string failure;
  boost::shared_ptr<Object> obj;
  try {
    obj.reset(cls->CreateInstance());
    if (!obj) {
      failure = "the class cannot be instantiated";
    } else {
      // Binding comes first so that ConstructInternal can already use the object's core, class and
      // log.
      obj->Construct(shared_from_this(), cls);
      if (!obj->ConstructInternal()) failure = "ConstructInternal failed";
    }
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  if (!failure.empty()) {
    mLogServer->Error() << "ERROR: (Core) cannot create '" << className << "': " << failure << "\n";
    return boost::shared_ptr<Object>();
  }
  return obj;
}

boost::shared_ptr<Leaf> Core::Get(const std::string& path) const {
  return Get(path, boost::shared_ptr<Leaf>());
}

boost::shared_ptr<Leaf> Core::Get(const std::string& path, const boost::shared_ptr<Leaf>& base) const {
  if (!mRoot) return boost::shared_ptr<Leaf>();
  // A leading '/' or a null base starts at the root; an empty path returns the starting node
  // itself.
  boost::shared_ptr<Leaf> node = (!path.empty() && path[0] == '/') || !base ? mRoot : base;

  size_t pos = 0;
  while (node && pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string_view seg(path.data() + pos, end - pos);
    if (seg == "..") {
      boost::shared_ptr<Node> parent = node->GetParent();
      if (parent) node = parent;
    } else if (!seg.empty() && seg != ".") {
      // A missing child, or a step below a plain leaf, makes node null and ends the walk. Unlike
      // in SplitPath, "x/../b" therefore fails here when "x" does not exist.
      node = node->GetChild(std::string(seg));
    }
    pos = end + 1;
  }
  return node;
}

bool Core::Install(const boost::shared_ptr<Leaf>& leaf, const std::string& path) {
  if (!mRoot || !leaf) return false;
  std::vector<std::string> segments = SplitPath(path);
  if (segments.empty()) {
    mLogServer->Error() << "ERROR: (Core) cannot link a node at '" << path << "': no name in the path\n";
    return false;
  }

  boost::shared_ptr<Core> self = shared_from_this();
  boost::shared_ptr<Node> parent = mRoot;
  // Walks all segments but the last from the root, with or without a leading '/', and fills gaps
  // with plain folders that have no class. Folders made here remain if the link is refused later.
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    boost::shared_ptr<Leaf> child = parent->GetChild(segments[i]);
    if (!child) {
      boost::shared_ptr<Node> folder(new Node(segments[i]));
      folder->Construct(self, boost::shared_ptr<Class>());
      folder->SetParent(parent);
      child = folder;
    }
    boost::shared_ptr<Node> next = boost::dynamic_pointer_cast<Node>(child);
    if (!next) {
      mLogServer->Error() << "ERROR: (Core) cannot link a node at '" << path << "': '" << child->GetFullPath()
                          << "' cannot hold children\n";
      return false;
    }
    parent = next;
  }

  const std::string& name = segments.back();
  if (parent->GetChild(name)) {
    mLogServer->Error() << "ERROR: (Core) cannot link a node at '" << path << "': the place is taken\n";
    return false;
  }
  // A node that already has a core is not constructed again.
  if (!leaf->GetCore()) leaf->Construct(self, leaf->GetClass());
  const std::string oldName = leaf->GetName();
  // The new name must be in place before SetParent, which refuses a name that a sibling already
  // has. For a leaf already under this parent, the renaming is the whole move. Putting the node
  // "/x" at "/x/y/z" fails as a cycle, and it gets the name "x" back.
  leaf->SetName(name);
  if (!leaf->SetParent(parent)) {
    leaf->SetName(oldName);
    mLogServer->Error() << "ERROR: (Core) cannot link a node at '" << path << "'\n";
    return false;
  }
  return true;
}

boost::shared_ptr<Leaf> Core::CreateAt(const std::string& className, const std::string& path) {
  boost::shared_ptr<Object> obj = New(className);
  if (!obj) return boost::shared_ptr<Leaf>();
  boost::shared_ptr<Leaf> leaf = boost::dynamic_pointer_cast<Leaf>(obj);
  // A class may create objects that are not tree nodes; such an instance is dropped here.
  if (!leaf) {
    mLogServer->Error() << "ERROR: (Core) cannot link a '" << className << "' at '" << path
                        << "': it is not a node\n";
    return boost::shared_ptr<Leaf>();
  }
  if (!Install(leaf, path)) return boost::shared_ptr<Leaf>();
  return leaf;
}

}  // namespace kelvane
