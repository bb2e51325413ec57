/*
 * Tests the node tree behind Core: registering class objects, making instances from them, finding
 * nodes by path, linking and moving them, and tearing the tree down. Most tests share a fixture
 * that sends the whole log into a string, so refusals are checked by their exact error line as
 * well as by the returned null or false. The probe nodes count their link, unlink and update
 * calls, which shows whether an operation ran once, twice or not at all. The lifetime tests build
 * a root of their own to control when it ends, and the last tests use nodes that belong to no
 * core.
 */
#include "kelvane/core.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kelvane/kelvane.h"
#include "test_classes.h"

namespace kelvane {
namespace {

using testing_classes::Class_Abstract;
using testing_classes::Class_Peer;
using testing_classes::Class_Probe;
using testing_classes::Class_Rejecting;
using testing_classes::Class_SubProbe;
using testing_classes::Peer;
using testing_classes::Probe;

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() : mRoot(".vornhal_test"), mCore(mRoot.GetCore()) {
    // Drops the standard error stream a new core starts with, so the errors provoked here reach
    // only mLog.
    mCore->GetLogServer()->RemoveAllStreams();
    mCore->GetLogServer()->AddStream(&mLog, LogServer::eAll);
    mCore->RegisterClassObject(new Class_Probe, "");
  }

  // Everything logged since mLog was last emptied. The flush comes first because lines still
  // buffered in the log server would be missing from the string.
  std::string Log() {
    *mCore->GetLogServer() << std::flush;
    return mLog.str();
  }

  // Null when creation or linking fails, since the cast of a null pointer is null; tests that go
  // on to use the node assert it first.
  boost::shared_ptr<Probe> MakeProbe(const std::string& path) {
    return boost::dynamic_pointer_cast<Probe>(mCore->CreateAt("Probe", path));
  }

  // Declared before mRoot so that it is destroyed after it: the log server is given a pointer to
  // this stream and may still write while the root goes down. mRoot must likewise precede mCore,
  // which is initialised from it.
  std::ostringstream mLog;
  Kelvane mRoot;
  boost::shared_ptr<Core> mCore;
};

TEST_F(CoreTest, RegisteredClassLivesUnderClasses) {
  boost::shared_ptr<Leaf> cls = mCore->Get("/classes/Probe");
  ASSERT_TRUE(cls);
  // The class object is itself a node of the tree, so the path and the lookup by name lead to the
  // same object.
  EXPECT_EQ(cls, mCore->GetClass("Probe"));
  EXPECT_EQ(mCore->GetClass("Probe")->GetBundle(), "");
  EXPECT_FALSE(mCore->GetClass("Nope"));
}

TEST_F(CoreTest, SecondClassOfTheSameNameIsRefusedAndFreed) {
  int destroyed = 0;
  Class_Probe* second = new Class_Probe;
  second->mDestroyed = &destroyed;
  // Registration takes ownership even when it refuses: the counter reads 1 straight after this
  // call, so second must not be touched again.
  EXPECT_FALSE(mCore->RegisterClassObject(second, "other"));
  EXPECT_EQ(destroyed, 1);
  // Still the empty bundle of the first registration, not "other".
  EXPECT_EQ(mCore->GetClass("Probe")->GetBundle(), "");
  EXPECT_EQ(Log(), "ERROR: (Core) class 'Probe' is registered already\n");
  EXPECT_FALSE(mCore->RegisterClassObject(nullptr, ""));
}

TEST_F(CoreTest, NewMakesAnAttachedAndConstructedInstance) {
  boost::shared_ptr<Object> obj = mCore->New("Probe");
  boost::shared_ptr<Probe> probe = boost::dynamic_pointer_cast<Probe>(obj);
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->mConstructed);
  EXPECT_EQ(probe->GetCore(), mCore);
  EXPECT_EQ(probe->GetClass(), mCore->GetClass("Probe"));
  EXPECT_EQ(probe->GetLog(), mCore->GetLogServer());
  EXPECT_FALSE(probe->GetParent());  // New does not link
  EXPECT_EQ(Log(), "");
}

TEST_F(CoreTest, NewFailsWithAnErrorLine) {
  mCore->RegisterClassObject(new Class_Abstract, "");
  mCore->RegisterClassObject(new Class_Rejecting, "");
  mCore->RegisterClassObject(new testing_classes::Class_Throwing("Throwing", false), "");
  struct Case {
    const char* className;
    const char* line;
  };
  const Case cases[] = {
      {"Unknown", "ERROR: (Core) cannot create 'Unknown': unknown class\n"},
      {"Abstract", "ERROR: (Core) cannot create 'Abstract': the class cannot be instantiated\n"},
      {"Rejecting", "ERROR: (Core) cannot create 'Rejecting': ConstructInternal failed\n"},
      {"Throwing", "ERROR: (Core) cannot create 'Throwing': thrown\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    // Empties the stream so that each case is compared with its own line alone.
    mLog.str("");
    EXPECT_FALSE(mCore->New(c.className));
    EXPECT_EQ(Log(), c.line);
  }
}

TEST_F(CoreTest, ErrorsGoToStandardErrorUntilRouted) {
  // Needs a fresh root, because the fixture has already replaced the initial streams of its own
  // core.
  Kelvane fresh(".x");
  EXPECT_EQ(fresh.GetCore()->GetLogServer()->GetPriorityMask(&std::cerr),
            static_cast<unsigned>(LogServer::eError));
  EXPECT_FALSE(fresh.GetCore()->GetLogServer()->IsListening(LogServer::eDebug));
}

TEST_F(CoreTest, GetResolvesAbsoluteAndRelativePaths) {
  boost::shared_ptr<Probe> comm = MakeProbe("/sys/CommServer");
  boost::shared_ptr<Probe> behavior = MakeProbe("sys/Behavior");
  ASSERT_TRUE(comm);
  ASSERT_TRUE(behavior);
  struct Case {
    const char* path;
    boost::shared_ptr<Leaf> expected;
  };
  const boost::shared_ptr<Leaf> sys = mCore->Get("/sys");
  ASSERT_TRUE(sys);
  // Without a start node, relative paths begin at the root. Repeated and trailing slashes are
  // ignored, and ".." at the root stays there. Names are case-sensitive. Steps are walked, not
  // cancelled as text: "/nope/.." is null because "nope" does not exist, although the text alone
  // would reduce to the root.
  const Case cases[] = {
      {"/sys/CommServer", comm},
      {"sys/CommServer", comm},
      {"/sys/Behavior", behavior},
      {"sys/Behavior", behavior},
      {"//sys///CommServer/", comm},
      {"/sys/./CommServer", comm},
      {"/sys/Behavior/../CommServer", comm},
      {"/../sys/CommServer", comm},
      {"/sys", sys},
      {"/", mCore->GetRoot()},
      {"", mCore->GetRoot()},
      {"/sys/commserver", nullptr},
      {"/nope", nullptr},
      {"/sys/CommServer/child", nullptr},
      {"/nope/..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mCore->Get(c.path), c.expected);
  }
  // With a start node, a relative path begins there: "../Behavior" from /sys/CommServer goes up to
  // /sys and down again. An absolute path ignores the start node.
  EXPECT_EQ(mCore->Get("CommServer", sys), comm);
  EXPECT_EQ(mCore->Get("../Behavior", comm), behavior);
  EXPECT_EQ(mCore->Get("/sys/CommServer", behavior), comm);
}

TEST_F(CoreTest, InstallCreatesFoldersLinksAndCallsOnLinkOnce) {
  boost::shared_ptr<Probe> probe = MakeProbe("/a/b/c/probe");
  ASSERT_TRUE(probe);
  // Creating the folders a, b and c on the way must not add to the probe's own count.
  EXPECT_EQ(probe->mLinked, 1);
  EXPECT_EQ(probe->mUnlinked, 0);
  EXPECT_EQ(probe->GetName(), "probe");
  EXPECT_EQ(probe->GetFullPath(), "/a/b/c/probe");
  boost::shared_ptr<Node> folder = boost::dynamic_pointer_cast<Node>(mCore->Get("/a/b"));
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->IsLeaf());
  EXPECT_EQ(folder->GetCore(), mCore);
  EXPECT_EQ(probe->GetParent(), mCore->Get("/a/b/c"));
}

TEST_F(CoreTest, InstallRefusesBadPlaces) {
  ASSERT_TRUE(MakeProbe("/sys/CommServer"));
  struct Case {
    const char* path;
    const char* line;
  };
  // "/classes" is taken from the start because the fixture has registered a class. "/" and the
  // empty path fail earlier, having no last component to name the node by.
  const Case cases[] = {
      {"/sys/CommServer", "ERROR: (Core) cannot link a node at '/sys/CommServer': the place is taken\n"},
      {"/sys/CommServer/x",
       "ERROR: (Core) cannot link a node at '/sys/CommServer/x': '/sys/CommServer' cannot hold children\n"},
      {"/", "ERROR: (Core) cannot link a node at '/': no name in the path\n"},
      {"", "ERROR: (Core) cannot link a node at '': no name in the path\n"},
      {"/classes", "ERROR: (Core) cannot link a node at '/classes': the place is taken\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    mLog.str("");
    boost::shared_ptr<Leaf> leaf(new Leaf("spare"));
    EXPECT_FALSE(mCore->Install(leaf, c.path));
    EXPECT_EQ(Log(), c.line);
    // A refused leaf stays unlinked and keeps its old name; a successful install would have
    // renamed it after the last path component.
    EXPECT_FALSE(leaf->GetParent());
    EXPECT_EQ(leaf->GetName(), "spare");
  }
}

TEST_F(CoreTest, InstallAttachesAPlainLeafToTheCore) {
  boost::shared_ptr<Leaf> leaf(new Leaf);
  EXPECT_FALSE(leaf->GetCore());
  // The leaf was made without a name or a core; installing it supplies both, the name "y" coming
  // from the path.
  ASSERT_TRUE(mCore->Install(leaf, "/x/y"));
  EXPECT_EQ(leaf->GetCore(), mCore);
  EXPECT_EQ(leaf->GetLog(), mCore->GetLogServer());
  EXPECT_EQ(mCore->Get("/x/y"), leaf);
}

TEST_F(CoreTest, CreateAtFailureLinksNothing) {
  EXPECT_FALSE(mCore->CreateAt("Unknown", "/sys/U"));
  // Not even the folder is left behind, so the instance has to exist before the folders on its
  // path are created.
  EXPECT_FALSE(mCore->Get("/sys"));
  ASSERT_TRUE(MakeProbe("/sys/P"));
  EXPECT_FALSE(mCore->CreateAt("Probe", "/sys/P"));
}

TEST_F(CoreTest, SetParentMovesANodeWithUnlinkThenLink) {
  boost::shared_ptr<Probe> probe = MakeProbe("/one/probe");
  boost::shared_ptr<Node> two = boost::dynamic_pointer_cast<Node>(mCore->Get("/one"));
  // Only here to bring the folder /two into being as the target of the move.
  ASSERT_TRUE(MakeProbe("/two/other"));
  boost::shared_ptr<Node> target = boost::dynamic_pointer_cast<Node>(mCore->Get("/two"));
  ASSERT_TRUE(target);

  ASSERT_TRUE(probe->SetParent(target));
  // One link from creation plus one from the move; the single unlink is the move leaving /one.
  EXPECT_EQ(probe->mLinked, 2);
  EXPECT_EQ(probe->mUnlinked, 1);
  EXPECT_EQ(probe->mEvents, "link unlink link ");
  EXPECT_EQ(mCore->Get("/two/probe"), probe);
  EXPECT_FALSE(mCore->Get("/one/probe"));

  probe->Unlink();
  EXPECT_EQ(probe->mUnlinked, 2);
  EXPECT_FALSE(probe->GetParent());
  // Without a parent the full path is the bare name, with no leading slash.
  EXPECT_EQ(probe->GetFullPath(), "probe");
}

TEST_F(CoreTest, RefusedMoveChangesNothing) {
  boost::shared_ptr<Probe> probe = MakeProbe("/one/same");
  ASSERT_TRUE(MakeProbe("/two/same"));
  boost::shared_ptr<Node> two = boost::dynamic_pointer_cast<Node>(mCore->Get("/two"));
  EXPECT_FALSE(probe->SetParent(two));
  // The name clash must be found before the node leaves its old parent; otherwise an unlink would
  // show up here.
  EXPECT_EQ(probe->mEvents, "link ");
  EXPECT_EQ(mCore->Get("/one/same"), probe);
}

TEST_F(CoreTest, ANodeCannotMoveBelowItself) {
  ASSERT_TRUE(MakeProbe("/a/b/c"));
  boost::shared_ptr<Node> a = boost::dynamic_pointer_cast<Node>(mCore->Get("/a"));
  boost::shared_ptr<Node> b = boost::dynamic_pointer_cast<Node>(mCore->Get("/a/b"));
  // Allowing this would put a below its own child, closing a ring cut off from the root.
  EXPECT_FALSE(a->SetParent(b));
  EXPECT_FALSE(a->SetParent(a));
  EXPECT_EQ(mCore->Get("/a/b"), b);
}

TEST_F(CoreTest, ChildQueriesFindByNameAndClass) {
  mCore->RegisterClassObject(new Class_SubProbe, "");
  ASSERT_TRUE(MakeProbe("/f/p1"));
  ASSERT_TRUE(mCore->CreateAt("SubProbe", "/f/g/s1"));
  boost::shared_ptr<Leaf> f = mCore->Get("/f");

  EXPECT_EQ(f->GetChild("p1"), mCore->Get("/f/p1"));
  // s1 sits one folder deeper, in /f/g, so only the recursive search finds it.
  EXPECT_FALSE(f->GetChild("s1"));
  EXPECT_EQ(f->GetChild("s1", true), mCore->Get("/f/g/s1"));
  EXPECT_EQ(f->GetChildOfClass("Probe"), mCore->Get("/f/p1"));
  EXPECT_FALSE(f->GetChildOfClass("SubProbe"));
  EXPECT_EQ(f->GetChildOfClass("SubProbe", true), mCore->Get("/f/g/s1"));

  TLeafList all;
  f->GetChildrenSupportingClass("Probe", all, true);
  // p1 and s1: a SubProbe supports Probe too, while the folder g has no class and is not counted.
  EXPECT_EQ(all.size(), 2u);
  TLeafList subs;
  f->GetChildrenOfClass("SubProbe", subs, true);
  EXPECT_EQ(subs.size(), 1u);

  EXPECT_TRUE(mCore->Get("/f/g/s1")->SupportsClass("SubProbe"));
  EXPECT_TRUE(mCore->Get("/f/g/s1")->SupportsClass("Probe"));
  EXPECT_TRUE(mCore->Get("/f/g/s1")->SupportsClass("Leaf"));  // through Probe's list
  EXPECT_FALSE(mCore->Get("/f/p1")->SupportsClass("SubProbe"));
  EXPECT_FALSE(mCore->Get("/f")->SupportsClass("Node"));  // folders have no class object
}

TEST_F(CoreTest, ParentSupportingClassIsTheNearestMatchingAncestor) {
  mCore->RegisterClassObject(new testing_classes::Class_Folder, "");
  boost::shared_ptr<Object> obj = mCore->New("Folder");
  boost::shared_ptr<Node> folder = boost::dynamic_pointer_cast<Node>(obj);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(mCore->Install(folder, "/top/folder"));
  boost::shared_ptr<Probe> probe = MakeProbe("/top/folder/inner/probe");
  // The folder "inner" lies between them and has no class object, so the search has to pass over
  // it.
  EXPECT_EQ(probe->GetParentSupportingClass("Folder").lock(), folder);
  // The search starts at the parent; the probe does not count as its own ancestor.
  EXPECT_FALSE(probe->GetParentSupportingClass("Probe").lock());
}

TEST_F(CoreTest, CyclicBaseClassListsDoNotLoop) {
  mCore->RegisterClassObject(new testing_classes::Class_Named("A", "B"), "");
  mCore->RegisterClassObject(new testing_classes::Class_Named("B", "A"), "");
  EXPECT_TRUE(mCore->GetClass("A")->Supports("B"));
  // The query that would run forever without a guard: nothing matches "C", so the walk from A to B
  // comes back to A.
  EXPECT_FALSE(mCore->GetClass("A")->Supports("C"));
}

TEST_F(CoreTest, UpdateCachedVisitsTheWholeSubtree) {
  boost::shared_ptr<Probe> p1 = MakeProbe("/u/p1");
  boost::shared_ptr<Probe> p2 = MakeProbe("/u/v/p2");
  mCore->GetRoot()->UpdateCached();
  EXPECT_EQ(p1->mUpdated, 1);
  EXPECT_EQ(p2->mUpdated, 1);
}

TEST(CoreLifetimeTest, DestroyingTheRootReleasesNodesThatHoldEachOther) {
  boost::weak_ptr<Peer> a;
  boost::weak_ptr<Peer> b;
  // Lives outside the block because the unlinks happen while the root is destroyed at its closing
  // brace.
  int unlinks = 0;
  {
    Kelvane root(".vornhal_test");
    boost::shared_ptr<Core> core = root.GetCore();
    core->GetLogServer()->RemoveAllStreams();
    core->RegisterClassObject(new Class_Peer, "");
    // The second peer finds the first when it is linked; from then on each
    // holds the other, as the behaviour node holds the world model.
    boost::shared_ptr<Peer> pa = boost::dynamic_pointer_cast<Peer>(core->CreateAt("Peer", "/sys/A"));
    boost::shared_ptr<Peer> pb = boost::dynamic_pointer_cast<Peer>(core->CreateAt("Peer", "/sys/B"));
    ASSERT_TRUE(pa && pb);
    pa->mUnlinks = &unlinks;
    pb->mUnlinks = &unlinks;
    // Confirms that the two really hold each other. Without that cycle the expired checks below
    // would pass trivially.
    ASSERT_EQ(pa->mPeer, pb);
    ASSERT_EQ(pb->mPeer, pa);
    a = pa;
    b = pb;
  }
  EXPECT_EQ(unlinks, 2);
  // pa and pb are gone with the block, so a peer still alive here could only be held by the other:
  // unlinking must have broken the cycle.
  EXPECT_TRUE(a.expired());
  EXPECT_TRUE(b.expired());
}

TEST(CoreLifetimeTest, DestructTwiceIsHarmlessAndEmptiesTheTree) {
  Kelvane root(".vornhal_test");
  boost::shared_ptr<Core> core = root.GetCore();
  core->GetLogServer()->RemoveAllStreams();
  core->RegisterClassObject(new Class_Probe, "");
  boost::shared_ptr<Probe> probe = boost::dynamic_pointer_cast<Probe>(core->CreateAt("Probe", "/p"));
  core->Destruct();
  core->Destruct();
  // Holding the probe keeps it readable after the tree is emptied. The count stays at 1, so the
  // second Destruct does not unlink it again.
  EXPECT_EQ(probe->mUnlinked, 1);
  EXPECT_FALSE(probe->GetParent());
  EXPECT_FALSE(core->Get("/p"));
  EXPECT_FALSE(core->New("Probe"));
}

TEST(ObjectTest, ObjectWithoutCoreHasASilentLog) {
  Leaf leaf("free");
  ASSERT_TRUE(leaf.GetLog());
  EXPECT_FALSE(leaf.GetCore());
  // The log is never null here, only deaf to every priority, so a node can write to it without
  // checking for a core.
  EXPECT_FALSE(leaf.GetLog()->IsListening(LogServer::eAll));
  leaf.GetLog()->Error() << "nobody hears this\n";
  leaf.Dump();
  EXPECT_EQ(leaf.GetFullPath(), "free");
  // Not owned by a shared pointer: it cannot join a tree.
  boost::shared_ptr<Node> node(new Node("n"));
  EXPECT_FALSE(leaf.SetParent(node));
}

TEST(ObjectTest, LeafHasNoChildrenAndRefusesThem) {
  boost::shared_ptr<Leaf> leaf(new Leaf("leaf"));
  boost::shared_ptr<Leaf> other(new Leaf("other"));
  EXPECT_TRUE(leaf->IsLeaf());
  EXPECT_TRUE(leaf->begin() == leaf->end());
  EXPECT_FALSE(leaf->AddChildReference(other));
  // The recursive search must also cope with a node that has no children.
  EXPECT_FALSE(leaf->GetChild("other", true));
}

}  // namespace
}  // namespace kelvane
