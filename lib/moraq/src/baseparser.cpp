#include "moraq/baseparser.h"

namespace moraq {

BaseParser::~BaseParser() = default;

}  // namespace moraq
