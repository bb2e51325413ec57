// Nodes of the scene tree. A Leaf has a name and a parent; a Node is a Leaf
// that holds children (folders such as "/sys" are plain Nodes).
#ifndef KELVANE_LEAF_H_
#define KELVANE_LEAF_H_

#include <list>
#include <string>

#include "kelvane/object.h"

namespace kelvane {

class Leaf;
class Node;
using TLeafList = std::list<boost::shared_ptr<Leaf>>;

class Leaf : public Object {
 public:
  explicit Leaf(const std::string& name = "<unnamed>");
  ~Leaf() override;

  // Child queries. A Leaf has no children, so these answer empty; Node
  // overrides them. `recursive` also searches the children's subtrees.
  virtual boost::shared_ptr<Leaf> GetChild(const std::string& name, bool recursive = false);
  virtual boost::shared_ptr<Leaf> GetChildOfClass(const std::string& className, bool recursive = false);
  /// First child whose class is `className` or lists it among its base classes.
  virtual boost::shared_ptr<Leaf> GetChildSupportingClass(const std::string& className,
                                                          bool recursive = false);
  virtual void GetChildren(const std::string& name, TLeafList& out, bool recursive = false);
  virtual void GetChildrenOfClass(const std::string& className, TLeafList& out, bool recursive = false);
  virtual void GetChildrenSupportingClass(const std::string& className, TLeafList& out,
                                          bool recursive = false);
  /// Nearest ancestor that supports `className`; empty if none.
  virtual boost::weak_ptr<Node> GetParentSupportingClass(const std::string& className) const;
  virtual bool IsLeaf() const;
  /// Tree bookkeeping used by Link/Unlink; a Leaf refuses children.
  virtual void RemoveChildReference(const boost::shared_ptr<Leaf>& leaf);
  virtual bool AddChildReference(const boost::shared_ptr<Leaf>& leaf);
  /// Unlinks every child (each gets OnUnlink, depth first).
  virtual void UnlinkChildren();
  /// Calls UpdateCachedInternal on this node and, for a Node, on its subtree.
  virtual void UpdateCached();
  virtual TLeafList::iterator begin();
  virtual TLeafList::const_iterator begin() const;
  virtual TLeafList::iterator end();
  virtual TLeafList::const_iterator end() const;
  virtual void UpdateCachedInternal();
  /// Called after the node has entered the tree, and before it leaves it.
  virtual void OnLink();
  virtual void OnUnlink();

  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  boost::shared_ptr<Node> GetParent() const { return mParent.lock(); }
  /// "/sys/CommServer" for a linked node; the bare name for an unlinked one.
  std::string GetFullPath() const;
  /// Moves the node under `parent` (empty: out of the tree). OnUnlink runs
  /// before it leaves its old parent and OnLink after it entered the new one.
  /// False, and nothing changes, if the parent refuses the child.
  bool SetParent(const boost::shared_ptr<Node>& parent);
  void Unlink() { SetParent(boost::shared_ptr<Node>()); }
  /// True if the node's class is `className` or has it among its base classes.
  bool SupportsClass(const std::string& className) const;

 protected:
  static TLeafList& EmptyList();

 private:
  std::string mName;
  boost::weak_ptr<Node> mParent;
};

class Node : public Leaf {
 public:
  explicit Node(const std::string& name = "<unnamed>");
  ~Node() override;

  boost::shared_ptr<Leaf> GetChild(const std::string& name, bool recursive = false) override;
  boost::shared_ptr<Leaf> GetChildOfClass(const std::string& className, bool recursive = false) override;
  boost::shared_ptr<Leaf> GetChildSupportingClass(const std::string& className,
                                                  bool recursive = false) override;
  void GetChildren(const std::string& name, TLeafList& out, bool recursive = false) override;
  void GetChildrenOfClass(const std::string& className, TLeafList& out, bool recursive = false) override;
  void GetChildrenSupportingClass(const std::string& className, TLeafList& out,
                                  bool recursive = false) override;
  bool IsLeaf() const override;
  void RemoveChildReference(const boost::shared_ptr<Leaf>& leaf) override;
  /// Refuses a second child of the same name.
  bool AddChildReference(const boost::shared_ptr<Leaf>& leaf) override;
  void UnlinkChildren() override;
  void UpdateCached() override;
  TLeafList::iterator begin() override;
  TLeafList::const_iterator begin() const override;
  TLeafList::iterator end() override;
  TLeafList::const_iterator end() const override;

 private:
  TLeafList mChildren;
};

}  // namespace kelvane

#endif  // KELVANE_LEAF_H_
