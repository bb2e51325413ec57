/*
 * Holds the children of a tree element in the order they were added and searches them. Recursive
 * searches call the same method on each child, so they descend through nodes and stop at plain
 * leaves. The two reference methods change only this list; Leaf::SetParent calls them and updates
 * the child's side.
 */
#include "kelvane/class.h"
#include "kelvane/leaf.h"

namespace kelvane {

Node::Node(const std::string& name) : Leaf(name) {}

// The children lose their parent with this node (their weak reference to it
// expires); OnUnlink is not called from here, Core::Destruct does that while
// the tree is still whole.
Node::~Node() = default;

boost::shared_ptr<Leaf> Node::GetChild(const std::string& name, bool recursive) {
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    if (child->GetName() == name) return child;
  }
  // Direct children are all checked before any subtree: with children "a" (holding "x") and "x", a
  // search for "x" returns the direct one. After that, each subtree is searched completely before
  // the next.
  if (recursive) {
    for (const boost::shared_ptr<Leaf>& child : mChildren) {
      if (boost::shared_ptr<Leaf> found = child->GetChild(name, true)) return found;
    }
  }
  return boost::shared_ptr<Leaf>();
}

boost::shared_ptr<Leaf> Node::GetChildOfClass(const std::string& className, bool recursive) {
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    boost::shared_ptr<Class> cls = child->GetClass();
    // Compares only the child's own class name; GetChildSupportingClass also accepts base classes.
    if (cls && cls->GetName() == className) return child;
  }
  if (recursive) {
    for (const boost::shared_ptr<Leaf>& child : mChildren) {
      if (boost::shared_ptr<Leaf> found = child->GetChildOfClass(className, true)) return found;
    }
  }
  return boost::shared_ptr<Leaf>();
}

boost::shared_ptr<Leaf> Node::GetChildSupportingClass(const std::string& className, bool recursive) {
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    if (child->SupportsClass(className)) return child;
  }
  if (recursive) {
    for (const boost::shared_ptr<Leaf>& child : mChildren) {
      if (boost::shared_ptr<Leaf> found = child->GetChildSupportingClass(className, true)) return found;
    }
  }
  return boost::shared_ptr<Leaf>();
}

void Node::GetChildren(const std::string& name, TLeafList& out, bool recursive) {
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    // A match is added before those below it, and out is appended to, not cleared.
    if (child->GetName() == name) out.push_back(child);
    if (recursive) child->GetChildren(name, out, true);
  }
}

void Node::GetChildrenOfClass(const std::string& className, TLeafList& out, bool recursive) {
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    boost::shared_ptr<Class> cls = child->GetClass();
    if (cls && cls->GetName() == className) out.push_back(child);
    if (recursive) child->GetChildrenOfClass(className, out, true);
  }
}

void Node::GetChildrenSupportingClass(const std::string& className, TLeafList& out, bool recursive) {
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    if (child->SupportsClass(className)) out.push_back(child);
    if (recursive) child->GetChildrenSupportingClass(className, out, true);
  }
}

bool Node::IsLeaf() const { return false; }

void Node::RemoveChildReference(const boost::shared_ptr<Leaf>& leaf) {
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (*it == leaf) {
      mChildren.erase(it);
      // Leaves at once, since erasing invalidates the iterator. An unknown leaf changes nothing.
      return;
    }
  }
}

bool Node::AddChildReference(const boost::shared_ptr<Leaf>& leaf) {
  if (!leaf) return false;
  for (const boost::shared_ptr<Leaf>& child : mChildren) {
    // Names are unique among siblings, so a path leads to one node; the refusal makes SetParent
    // fail.
    if (child == leaf || child->GetName() == leaf->GetName()) return false;
  }
  mChildren.push_back(leaf);
  return true;
}

void Node::UnlinkChildren() {
  // Work on a copy: OnUnlink handlers may change the tree.
  const TLeafList children = mChildren;
  for (const boost::shared_ptr<Leaf>& child : children) {
    // Goes to the bottom first, so a child is unlinked after its own children, while its way up to
    // the root is still there.
    child->UnlinkChildren();
    // A handler may have moved the child elsewhere by now; it then keeps its new place.
    if (child->GetParent().get() == this) child->Unlink();
  }
}

void Node::UpdateCached() {
  // This node comes before its children, so their update can build on a parent that is already
  // current. The loop uses the live list, so those updates must not unlink children of this node.
  UpdateCachedInternal();
  for (const boost::shared_ptr<Leaf>& child : mChildren) child->UpdateCached();
}

// These iterators walk the live list, so linking or unlinking a child during a loop may invalidate
// them.
TLeafList::iterator Node::begin() { return mChildren.begin(); }

TLeafList::const_iterator Node::begin() const { return mChildren.begin(); }

TLeafList::iterator Node::end() { return mChildren.end(); }

TLeafList::const_iterator Node::end() const { return mChildren.end(); }

}  // namespace kelvane
