/*
 * Gives tree elements their link to a parent and answers child queries as an element without
 * children, which ends the recursive searches of Node. SetParent keeps both sides of a link in
 * step: the parent's list owns the child, while the child refers back weakly.
 */
#include "kelvane/leaf.h"

#include "kelvane/class.h"
#include "kelvane/logserver.h"

namespace kelvane {

Leaf::Leaf(const std::string& name) : mName(name) {}

Leaf::~Leaf() = default;

boost::shared_ptr<Leaf> Leaf::GetChild(const std::string&, bool) { return boost::shared_ptr<Leaf>(); }

boost::shared_ptr<Leaf> Leaf::GetChildOfClass(const std::string&, bool) { return boost::shared_ptr<Leaf>(); }

boost::shared_ptr<Leaf> Leaf::GetChildSupportingClass(const std::string&, bool) {
  return boost::shared_ptr<Leaf>();
}

void Leaf::GetChildren(const std::string&, TLeafList&, bool) {}

void Leaf::GetChildrenOfClass(const std::string&, TLeafList&, bool) {}

void Leaf::GetChildrenSupportingClass(const std::string&, TLeafList&, bool) {}

boost::weak_ptr<Node> Leaf::GetParentSupportingClass(const std::string& className) const {
  // The nearest ancestor wins; the leaf itself is not tested.
  for (boost::shared_ptr<Node> p = GetParent(); p; p = p->GetParent()) {
    if (p->SupportsClass(className)) return p;
  }
  return boost::weak_ptr<Node>();
}

bool Leaf::IsLeaf() const { return true; }

void Leaf::RemoveChildReference(const boost::shared_ptr<Leaf>&) {}

bool Leaf::AddChildReference(const boost::shared_ptr<Leaf>&) { return false; }

void Leaf::UnlinkChildren() {}

void Leaf::UpdateCached() { UpdateCachedInternal(); }

TLeafList::iterator Leaf::begin() { return EmptyList().begin(); }

TLeafList::const_iterator Leaf::begin() const { return EmptyList().begin(); }

TLeafList::iterator Leaf::end() { return EmptyList().end(); }

TLeafList::const_iterator Leaf::end() const { return EmptyList().end(); }

void Leaf::UpdateCachedInternal() {}

void Leaf::OnLink() {}

void Leaf::OnUnlink() {}

std::string Leaf::GetFullPath() const {
  boost::shared_ptr<Node> parent = GetParent();
  if (!parent) return mName.empty() ? std::string("/") : mName;
  // Collect the names up to the top node; a top node without a name is the
  // root of a core's tree, so the path is absolute.
  std::string path = "/" + mName;
  // For "Foo" in "classes" below the unnamed root, the path grows from "/Foo" to "/classes/Foo".
  // Under a detached top node "top" it becomes "top/Foo", without a leading slash.
  for (; parent; parent = parent->GetParent()) {
    if (parent->GetParent()) {
      path.insert(0, "/" + parent->GetName());
    } else if (!parent->GetName().empty()) {
      path.insert(0, parent->GetName());
    }
  }
  return path;
}

bool Leaf::SetParent(const boost::shared_ptr<Node>& parent) {
  boost::shared_ptr<Leaf> self = boost::static_pointer_cast<Leaf>(weak_from_this().lock());
  if (!self) return false;  // not owned by a shared pointer: cannot live in a tree

  boost::shared_ptr<Node> old = mParent.lock();
  if (old == parent) return true;

  if (parent) {
    // A node cannot become its own ancestor.
    for (boost::shared_ptr<Leaf> p = parent; p; p = p->GetParent()) {
      if (p == self) return false;
    }
    // The new parent accepts the child before the old one lets go, so a refusal leaves the old
    // link untouched.
    if (!parent->AddChildReference(self)) return false;
  }
  if (old) {
    // The handler runs while mParent still names the old parent. After that, self keeps this
    // object alive even if the old parent held the last other reference.
    OnUnlink();
    old->RemoveChildReference(self);
  }
  // Set before OnLink so that the handler sees the new parent. A null parent just detaches.
  mParent = parent;
  if (parent) OnLink();
  return true;
}

bool Leaf::SupportsClass(const std::string& className) const {
  boost::shared_ptr<Class> cls = GetClass();
  return cls && cls->Supports(className);
}

TLeafList& Leaf::EmptyList() {
  // Shared by all plain leaves, so it must stay empty; begin and end come from the same list, and
  // a loop over a leaf stops at once.
  static TLeafList empty;
  return empty;
}

}  // namespace kelvane
