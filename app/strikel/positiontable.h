// The positions the world model derives from what it stores: where each
// object is now, computed from its percept and the own position, and where it
// was at the previous message (the snapshot the speed estimates subtract).
// A position costs four sines and cosines; a turn asks for the same few many
// times and for most never, so each is computed when first asked for and
// remembered until it goes stale.
//
// When an entry goes stale:
//
// - The current position of an object is a function of its percept and of
//   the own position, and of nothing else. It is stale
//   - when the object's percept is replaced: a Vision predicate stores a new
//     polar percept for it, or the own object's zero percept, which every
//     Vision predicate stores (Forget);
//   - when the own position changes, which only the localisation pass at
//     the end of each parsed message does: after new flag percepts, a change
//     of team side or a change of field length or width, each of which may
//     come without a Vision predicate (ForgetAll). A pass that comes out
//     with the same position, bit for bit, leaves every entry valid.
//   Nothing else enters: not the play mode (speeds read it on every call),
//   not the uniform number (it only says which object is the own one), not
//   the time or the body sizes.
// - The previous positions are taken as a whole at the start of every parsed
//   message, before its predicates are applied, from the current positions
//   as they stand then (Snapshot*), and hold until the next message. A
//   previous position not computed yet is kept as its inputs and computed
//   when first asked for, with the same arithmetic.
// - Nothing is remembered for an object that has no percept.
//
// The world model writes percepts and the own position in one place each
// and calls Forget and ForgetAll there. Fixed storage; nothing is allocated.
#ifndef STRIKEL_POSITIONTABLE_H_
#define STRIKEL_POSITIONTABLE_H_

#include "indextable.h"
#include "tesk/vector.h"

template <class Percept, int N>
class PositionTable {
 public:
  /// The point `percept` describes, seen from `origin`.
  using PositionOf = tesk::Vector3f (*)(const tesk::Vector3f& origin, const Percept& percept);

  explicit PositionTable(PositionOf positionOf) : mPositionOf(positionOf) {}

  /// The current position of `obj`, whose stored percept is `percept`, from
  /// the own position `origin`: the remembered one, else computed now and
  /// remembered.
  tesk::Vector3f Get(int obj, const Percept& percept, const tesk::Vector3f& origin) {
    if (const tesk::Vector3f* known = mCurrent.Find(obj)) return *known;
    const tesk::Vector3f position = mPositionOf(origin, percept);
    mCurrent.Set(obj, position);
    return position;
  }
  /// The percept of `obj` was replaced.
  void Forget(int obj) { mCurrent.Erase(obj); }
  /// The own position changed.
  void ForgetAll() { mCurrent.Clear(); }

  /// Takes the current position of `obj`, whose stored percept is
  /// `percept`, as its previous position: the remembered one, else `percept`
  /// seen from `origin`, computed when Previous first asks for it.
  void SnapshotSeen(int obj, const Percept& percept, const tesk::Vector3f& origin) {
    if (const tesk::Vector3f* known = mCurrent.Find(obj)) {
      SnapshotAt(obj, *known);
    } else {
      mPrevious.Set(obj, Previous{false, tesk::Vector3f(0, 0, 0), percept, origin});
    }
  }
  /// Takes `position` as the previous position of `obj`.
  void SnapshotAt(int obj, const tesk::Vector3f& position) {
    mPrevious.Set(obj, Previous{true, position, Percept(), tesk::Vector3f(0, 0, 0)});
  }
  /// The previous position of `obj`; null when the snapshot holds none.
  const tesk::Vector3f* GetPrevious(int obj) {
    Previous* previous = mPrevious.Find(obj);
    if (previous == nullptr) return nullptr;
    if (!previous->known) {
      previous->position = mPositionOf(previous->origin, previous->percept);
      previous->known = true;
    }
    return &previous->position;
  }

 private:
  struct Previous {
    bool known;
    tesk::Vector3f position;  // when known
    Percept percept;          // the inputs, until it is known
    tesk::Vector3f origin;
  };

  PositionOf mPositionOf;
  IndexTable<tesk::Vector3f, N> mCurrent;
  IndexTable<Previous, N> mPrevious;
};

#endif  // STRIKEL_POSITIONTABLE_H_
