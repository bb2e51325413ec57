// The parser framework's root object.
#ifndef MORAQ_MORAQ_H_
#define MORAQ_MORAQ_H_

#include "kelvane/kelvane.h"
#include "moraq/baseparser.h"
#include "moraq/predicate.h"
#include "moraq/sexpparser.h"

namespace moraq {

class Moraq {
 public:
  /// Registers the parser classes ("SexpParser") with `root`'s core.
  explicit Moraq(kelvane::Kelvane& root);
  ~Moraq();
  Moraq(const Moraq&) = delete;
  Moraq& operator=(const Moraq&) = delete;
};

}  // namespace moraq

#endif  // MORAQ_MORAQ_H_
