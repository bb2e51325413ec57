// Parsers turn message text into predicate lists.
#ifndef MORAQ_BASEPARSER_H_
#define MORAQ_BASEPARSER_H_

#include <boost/shared_ptr.hpp>
#include <string>

#include "kelvane/leaf.h"
#include "moraq/predicate.h"

namespace moraq {

class BaseParser : public kelvane::Leaf {
 public:
  BaseParser() = default;
  ~BaseParser() override;

  /// Parses the whole `input`. Returns the predicates in text order, or a
  /// null pointer when the text holds no complete top-level list.
  virtual boost::shared_ptr<PredicateList> Parse(const std::string& input) = 0;
};

}  // namespace moraq

#endif  // MORAQ_BASEPARSER_H_
