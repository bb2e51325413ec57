// S-expression parser, created through the core under the class name
// "SexpParser".
//
// The text is read as sexpreader.h's grammar says. Every complete top-level
// list becomes one predicate: its first element, if an atom, is the name and
// the rest are the parameters (a list that is empty or starts with a list has
// an empty name and all its elements as parameters). Text outside top-level
// lists, such as the message's kind letter, is ignored, and so is an unclosed
// list at the end.
#ifndef MORAQ_SEXPPARSER_H_
#define MORAQ_SEXPPARSER_H_

#include <string>
#include <vector>

#include "kelvane/class.h"
#include "moraq/baseparser.h"

namespace moraq {

class SexpParser : public BaseParser {
 public:
  SexpParser();
  ~SexpParser() override;

  /// The result is reused by the next call once every holder has released
  /// it, so a steady stream of messages parses without allocating.
  boost::shared_ptr<PredicateList> Parse(const std::string& input) override;

 private:
  boost::shared_ptr<PredicateList> mSpare;
};

class Class_SexpParser : public kelvane::Class {
 public:
  Class_SexpParser() : kelvane::Class("SexpParser") { DefineClass(); }
  ~Class_SexpParser() override;
  kelvane::Object* CreateInstance() const override;
  void DefineClass() override;
};

}  // namespace moraq

#endif  // MORAQ_SEXPPARSER_H_
